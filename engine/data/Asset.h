#pragma once
#include <string>

#include "engine/scene/Object.h"

namespace th {

// Base of data assets (definitions loaded from assets/, shared by everything
// that refers to them). Its name is the file's stem; `assetPath` the path
// under assets/ without the extension, which is how references name it.
class Asset : public Object {
public:
    const std::string& assetPath() const { return assetPath_; }
    void SetAssetPath(std::string path) { assetPath_ = std::move(path); }

private:
    std::string assetPath_;
};

} // namespace th
