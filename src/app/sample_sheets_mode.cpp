// --amostras-legenda / --amostras-texto picture: every built-in caption
// style or text look drawn on one contact sheet, for reviewing the looks
// without opening the program.
#include "app/contact_sheet.h"
#include "app/modes.h"
#include "compose/style_galleries.h"
#include "compose/style_samples.h"
#include "document/caption_style.h"
#include "document/text_presets.h"
#include "platform/draw/canvas.h"
#include "platform/log/log.h"
#include "platform/media/picture_file.h"

#include <exception>

namespace tovik {

namespace {

std::vector<Image> captionSamples() {
    std::vector<Image> images;
    for (const CaptionPreset& preset : CaptionStyle::presets()) {
        Image image = Composer::captionSample(preset.style, preset.font, "Seu estilo aqui");
        if (!image.empty()) images.push_back(std::move(image));
    }
    return images;
}

std::vector<Image> textSamples() {
    std::vector<Image> images;
    for (const TextPreset& preset : TextPreset::all()) {
        Overlay overlay = TextGallery::sampleOverlay();
        preset.apply(overlay);
        Image image = Composer::textSample(overlay, std::nullopt);
        if (!image.empty()) images.push_back(std::move(image));
    }
    return images;
}

Image contactSheet(const std::vector<Image>& images) {
    std::vector<SheetImageSize> sizes;
    for (const Image& image : images) sizes.push_back({image.width(), image.height()});
    SheetLayout layout = contactSheetLayout(sizes);
    Image sheet(layout.width, layout.height);
    draw::Canvas canvas(sheet);
    canvas.fillRoundedBox({0, 0, double(layout.width), double(layout.height)}, 0, {0.33, 0.36, 0.40, 1}, {}, 1);
    for (size_t i = 0; i < images.size(); ++i) {
        const SheetPlace& place = layout.places[i];
        canvas.drawImage(images[i],
                         draw::Matrix::scale(place.scale, place.scale).then(draw::Matrix::translation(place.x, place.y)),
                         1);
    }
    return sheet;
}

}  // namespace

int runAmostras(const std::vector<std::string>& args, std::size_t k) {
    const bool captions = args[k] == "--amostras-legenda";
    std::vector<Image> images = captions ? captionSamples() : textSamples();
    // A sheet with no sample has no rows: no picture is written then.
    if (!images.empty()) {
        try {
            media::writePicture(contactSheet(images), args[k + 1]);
        } catch (const std::exception& e) {
            // The count is still the samples drawn; the failed write is only
            // kept in the log.
            diagnosis::note(e);
        }
    }
    printLine("amostras: " + std::to_string(images.size()));
    return 0;
}

}  // namespace tovik
