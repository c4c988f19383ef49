/*
 * Passes a progress value on to an image and empties that image again whenever the widget is
 * hidden.
 */
#include "game/resources/ImageFill.h"

namespace th {

void ImageFill::Reflect(Fields<ImageFill>& f) {
    f.Field("_filledImage", &ImageFill::_filledImage);
}

void ImageFill::UpdateFilledImage(float value) {
    if (Image* i = _filledImage.Get()) i->SetFillAmount(value);
}

void ImageFill::Hide() {
    AMenu::Hide();
    UpdateFilledImage(0.0f);
}

TH_REGISTER_TYPE(ImageFill, AMenu)

} // namespace th
