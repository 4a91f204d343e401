// The frame pipeline's rate, size and bit-rate rules.
#include "tools/frame_pipeline.h"

#include <gtest/gtest.h>

#include <limits>

namespace tovik::tools {
namespace {

TEST(FramePipeline, RatesSizesAndBitRates) {
    // A rate asked for wins over the source's. Without one the source's is rounded and held within
    // 24 to 60, and NaN falls back to 24.
    EXPECT_EQ(pipelineRate(30, 12), 30);
    EXPECT_EQ(pipelineRate(std::nullopt, 29.97), 30);
    EXPECT_EQ(pipelineRate(std::nullopt, 23.976), 24);
    EXPECT_EQ(pipelineRate(std::nullopt, 120), 60);
    EXPECT_EQ(pipelineRate(std::nullopt, 12), 24);
    EXPECT_EQ(pipelineRate(std::nullopt, std::numeric_limits<double>::quiet_NaN()), 24);

    EXPECT_EQ(pipelineSize(1080, 1920, 1920), (media::PixelSize{1080, 1920}));
    EXPECT_EQ(pipelineSize(1080, 1920, 3840), (media::PixelSize{1080, 1920}));  // never enlarged
    // The last argument limits the longer side, so both sides are halved here.
    EXPECT_EQ(pipelineSize(3840, 2160, 1920), (media::PixelSize{1920, 1080}));

    EXPECT_EQ(pipelineBitRate(1080, 1920, 1), 16000000);
    // Fewer pixels do not lower the rate below 16 million; four times the pixels at 1.6 give 16 ×
    // 4 × 1.6 = 102.4 million.
    EXPECT_EQ(pipelineBitRate(720, 1280, 1), 16000000);
    EXPECT_EQ(pipelineBitRate(2160, 3840, 1.6), 102400000);
}

}  // namespace
}  // namespace tovik::tools
