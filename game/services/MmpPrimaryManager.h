#pragma once
#include "game/services/MmpBaseManager.h"

namespace th {

// The first attribution SDK: started with the configuration's app token.
class MmpPrimaryManager : public MmpBaseManager {
public:
    void Init() override;
    std::string Name() const override;

    static void Reflect(Fields<MmpPrimaryManager>&) {}
};

} // namespace th
