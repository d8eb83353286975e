// Writes the default new-mail sound: a short two-note chime, 16-bit PCM mono at 22050 Hz.
// Made at build time so that no recording has to be kept in the sources.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <vector>

namespace {

constexpr int sampleRate = 22050;
constexpr double lengthSeconds = 0.8;

struct Note {
    double start; // seconds
    double frequency; // Hz
};

// A soft bell: a quick rise, the fundamental with two quieter overtones, and a falling tail.
double bell(double t, double frequency)
{
    if (t < 0)
        return 0;
    const double attack = std::min(1.0, t / 0.006);
    const double decay = std::exp(-t / 0.16);
    const double w = 2 * std::numbers::pi * frequency * t;
    return attack * decay
        * (std::sin(w) + 0.3 * std::sin(2 * w) * std::exp(-t / 0.05) + 0.12 * std::sin(3 * w));
}

void putLe(std::vector<unsigned char> &out, std::uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<unsigned char>((value >> (8 * i)) & 0xff));
}

void putTag(std::vector<unsigned char> &out, const char *tag)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(tag[i]));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.wav\n", argv[0]);
        return 2;
    }
    const Note notes[] = { { 0.0, 880.0 }, { 0.16, 1318.51 } }; // A5, then E6 a fifth above
    const int frames = static_cast<int>(lengthSeconds * sampleRate);

    std::vector<double> mix(frames);
    double peak = 0;
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / sampleRate;
        for (const Note &note : notes)
            mix[i] += bell(t - note.start, note.frequency);
        // A short fade at the very end, so the file stops without a click.
        const double left = lengthSeconds - t;
        if (left < 0.03)
            mix[i] *= left / 0.03;
        peak = std::max(peak, std::abs(mix[i]));
    }

    const std::uint32_t dataBytes = frames * 2;
    std::vector<unsigned char> wav;
    putTag(wav, "RIFF");
    putLe(wav, 36 + dataBytes, 4);
    putTag(wav, "WAVE");
    putTag(wav, "fmt ");
    putLe(wav, 16, 4);
    putLe(wav, 1, 2); // PCM
    putLe(wav, 1, 2); // mono
    putLe(wav, sampleRate, 4);
    putLe(wav, sampleRate * 2, 4); // bytes per second
    putLe(wav, 2, 2); // bytes per frame
    putLe(wav, 16, 2); // bits per sample
    putTag(wav, "data");
    putLe(wav, dataBytes, 4);
    const double scale = peak > 0 ? 0.6 * 32767 / peak : 0;
    for (const double sample : mix)
        putLe(wav, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(sample * scale))), 2);

    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(wav.data()), static_cast<std::streamsize>(wav.size()));
    if (!file) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
