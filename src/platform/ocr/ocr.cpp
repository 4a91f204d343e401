#include "platform/ocr/ocr.h"

#include "document/tovik_error.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <leptonica/allheaders.h>
#include <omp.h>

#include <memory>

namespace tovik::ocr {

struct Reader::State {
    tesseract::TessBaseAPI api;
};

Reader::Reader(const std::string& languages) : state_(std::make_unique<State>()) {
    // Tesseract prints its warnings on stderr; the quiet mode keeps a
    // command-line run's output ours.
    state_->api.SetVariable("debug_file", "/dev/null");
    if (state_->api.Init(nullptr, languages.c_str(), tesseract::OEM_LSTM_ONLY) != 0)
        throw TovikError("O leitor de texto não está instalado: instale os pacotes tesseract-ocr-por, "
                         "tesseract-ocr-eng e tesseract-ocr-spa.",
                         "o tesseract não iniciou para " + languages);
    state_->api.SetPageSegMode(tesseract::PSM_AUTO);
}

Reader::~Reader() {
    if (state_) state_->api.End();
}
Reader::Reader(Reader&&) noexcept = default;
Reader& Reader::operator=(Reader&&) noexcept = default;

std::vector<Line> Reader::lines(const Image& image) {
    std::vector<Line> out;
    const int w = image.width(), h = image.height();
    if (w < 8 || h < 8) return out;
    // Grey by the BT.709 weights; the picture is BGRA.
    std::vector<unsigned char> grey(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = image.row(y);
        for (int x = 0; x < w; ++x) {
            const std::uint8_t* p = row + 4 * x;
            grey[size_t(y) * size_t(w) + size_t(x)] =
                static_cast<unsigned char>(0.0722 * p[0] + 0.7152 * p[1] + 0.2126 * p[2] + 0.5);
        }
    }
    // Tesseract asks OpenMP for a fixed team whose threads spin while they
    // wait: on a busy machine one frame then takes 30 times longer than on one
    // thread. A dynamic team shrinks to the cores that are actually free.
    omp_set_dynamic(1);
    tesseract::TessBaseAPI& api = state_->api;
    api.SetImage(grey.data(), w, h, 1, w);
    if (api.Recognize(nullptr) != 0) {
        api.Clear();
        return out;
    }
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (it) {
        do {
            std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
            if (!text) continue;
            int left = 0, top = 0, right = 0, bottom = 0;
            if (!it->BoundingBox(tesseract::RIL_TEXTLINE, &left, &top, &right, &bottom)) continue;
            Line line;
            line.text = text.get();
            while (!line.text.empty() && (line.text.back() == '\n' || line.text.back() == '\r')) line.text.pop_back();
            line.confidence = it->Confidence(tesseract::RIL_TEXTLINE) / 100.0;
            line.x = double(left) / w;
            line.y = double(top) / h;
            line.width = double(right - left) / w;
            line.height = double(bottom - top) / h;
            out.push_back(std::move(line));
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    api.Clear();
    return out;
}

}  // namespace tovik::ocr
