#pragma once
// Text lines read in one picture with Tesseract (Debian's tessdata for
// Portuguese, English and Spanish). A reader loads its models once and is
// used for many pictures on one thread; it is not shared between threads.
#include "platform/image/image.h"

#include <memory>
#include <string>
#include <vector>

namespace tovik::ocr {

// One line of text: its box in fractions of the picture, origin top left.
struct Line {
    std::string text;
    double confidence = 0;  // 0–1
    double x = 0, y = 0, width = 0, height = 0;
};

class Reader {
public:
    // `languages` in Tesseract's form, "por+eng+spa". Throws TovikError
    // naming the package to install when the language data is missing.
    explicit Reader(const std::string& languages = "por+eng+spa");
    ~Reader();
    Reader(Reader&&) noexcept;
    Reader& operator=(Reader&&) noexcept;

    // The lines found, top to bottom; nothing when the picture holds no text
    // or recognition fails.
    std::vector<Line> lines(const Image& image);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tovik::ocr
