#pragma once
// The audio an engine hears, read a stretch at a time: mono samples at
// `sampleRate`, either already in memory or decoded from a file only as a
// piece is heard, so an hour of audio never sits in memory at once.
#include <atomic>
#include <cstddef>
#include <span>
#include <vector>

namespace tovik::speech {

class Samples {
public:
    virtual ~Samples() = default;
    // How many samples there are.
    virtual std::size_t size() const = 0;
    // Samples [begin, min(end, size())); empty when `begin` is past them.
    // Once `stop` is set a read may end early with what it has. Safe from
    // several threads, one read at a time. Throws TovikError.
    virtual std::vector<float> read(std::size_t begin, std::size_t end,
                                    const std::atomic<bool>* stop = nullptr) const = 0;
    // Whether reads cost the same in any order. A source that decodes reads
    // best forward: its pieces are then heard in the order they come.
    virtual bool anyOrder() const { return true; }
};

// Samples the caller holds in memory, for as long as this object lives.
class SamplesInMemory final : public Samples {
public:
    explicit SamplesInMemory(std::span<const float> samples) : samples_(samples) {}
    std::size_t size() const override { return samples_.size(); }
    std::vector<float> read(std::size_t begin, std::size_t end, const std::atomic<bool>* = nullptr) const override {
        if (begin >= samples_.size() || end <= begin) return {};
        const auto tail = samples_.subspan(begin);
        return {tail.begin(), tail.begin() + std::ptrdiff_t(std::min(end - begin, tail.size()))};
    }
    std::span<const float> all() const noexcept { return samples_; }

private:
    std::span<const float> samples_;
};

}  // namespace tovik::speech
