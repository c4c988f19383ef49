#pragma once
#include "engine/ui/Image.h"
#include "game/core/AMenu.h"

namespace th {

// A progress widget: an image drawn partly filled (0 to 1). Shown by
// activating its object; hiding it also empties it, so the next showing
// starts from nothing.
class ImageFill : public AMenu {
public:
    void UpdateFilledImage(float value);
    void Hide() override;

    Image* filledImage() const { return _filledImage.Get(); }

    static void Reflect(Fields<ImageFill>& f);

private:
    Ref<Image> _filledImage;
};

} // namespace th
