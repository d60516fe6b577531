// Synthesises the program's wave files: "echolot.wav" (a sonar ping with its
// echo, played when a conversion starts), "20th.wav" (a short brass fanfare for
// the splash screen) and "explode.wav" (the about box's bomb). Mono, 16-bit PCM.
//
//   make_sounds [--out DIR]
//
// Everything is computed here from sine waves and a fixed-seed noise source, so
// the files come out the same on every run.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int SampleRate = 22050;
constexpr double Tau = 2.0 * std::numbers::pi;

using Samples = std::vector<double>;  // -1.0 .. 1.0

Samples silence(double seconds)
{
    return Samples(static_cast<std::size_t>(seconds * SampleRate), 0.0);
}

double timeOf(std::size_t i)
{
    return static_cast<double>(i) / SampleRate;
}

// Adds source into target from the given second on, scaled.
void mix(Samples& target, const Samples& source, double at, double gain)
{
    const auto start = static_cast<std::size_t>(at * SampleRate);
    if (target.size() < start + source.size())
        target.resize(start + source.size(), 0.0);
    for (std::size_t i = 0; i < source.size(); ++i)
        target[start + i] += gain * source[i];
}

// The sonar ping: a 1.4 kHz tone with a sharp attack and a long ring, then the
// same ping fainter and duller, as the echo from the ground.
Samples ping(double frequency, double length, double decay)
{
    Samples s = silence(length);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = timeOf(i);
        const double attack = std::min(1.0, t / 0.004);
        const double vibrato = 1.0 + 0.002 * std::sin(Tau * 5.0 * t);
        s[i] = attack * std::exp(-t / decay) *
               (std::sin(Tau * frequency * vibrato * t) + 0.15 * std::sin(Tau * 2.0 * frequency * t));
    }
    return s;
}

Samples echolot()
{
    Samples s = silence(1.6);
    mix(s, ping(1400.0, 1.0, 0.22), 0.0, 0.8);
    mix(s, ping(1380.0, 0.9, 0.18), 0.55, 0.25);
    return s;
}

// A brass-like note: a few harmonics with a soft attack, a little vibrato and
// a fade at the end.
Samples brass(double frequency, double length)
{
    Samples s = silence(length);
    constexpr double harmonics[] = {1.0, 0.55, 0.35, 0.22, 0.12, 0.07};
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = timeOf(i);
        const double attack = std::min(1.0, t / 0.04);
        const double release = std::min(1.0, (length - t) / 0.08);
        const double vibrato = 1.0 + 0.004 * std::sin(Tau * 5.5 * t) * std::min(1.0, t / 0.3);
        double v = 0.0;
        for (std::size_t h = 0; h < std::size(harmonics); ++h)
            v += harmonics[h] * std::sin(Tau * frequency * static_cast<double>(h + 1) * vibrato * t);
        s[i] = attack * std::max(0.0, release) * v / 2.3;
    }
    return s;
}

// A rising fanfare in C major ending on a held chord, about as long as the
// splash animation (15 frames of 150 ms).
Samples fanfare()
{
    struct Note {
        double at, length, frequency;
    };
    constexpr Note melody[] = {
        {0.00, 0.18, 392.00},  // G4
        {0.20, 0.18, 392.00},  // G4
        {0.40, 0.30, 523.25},  // C5
        {0.75, 0.18, 659.25},  // E5
        {0.95, 0.18, 587.33},  // D5
        {1.15, 1.05, 783.99},  // G5, held
    };
    constexpr Note chord[] = {
        {1.15, 1.05, 261.63},  // C4
        {1.15, 1.05, 329.63},  // E4
        {1.15, 1.05, 392.00},  // G4
    };
    Samples s = silence(2.3);
    for (const Note& n : melody)
        mix(s, brass(n.frequency, n.length), n.at, 0.5);
    for (const Note& n : chord)
        mix(s, brass(n.frequency, n.length), n.at, 0.22);
    return s;
}

// A fixed-seed noise source (xorshift), so the explosion is the same every run.
class Noise {
public:
    double next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return static_cast<double>(m_state >> 11) / static_cast<double>(1ull << 53) * 2.0 - 1.0;
    }

private:
    std::uint64_t m_state = 0x5A4E444F52ull;  // "ZNDOR"
};

// The bang: noise through a low-pass filter that closes as the sound dies
// away, over a falling rumble.
Samples explosion()
{
    Samples s = silence(1.8);
    Noise noise;
    double low = 0.0;
    double lower = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = timeOf(i);
        const double attack = std::min(1.0, t / 0.006);
        const double envelope = attack * (0.75 * std::exp(-t / 0.25) + 0.25 * std::exp(-t / 0.8));
        const double cutoff = 0.02 + 0.35 * std::exp(-t / 0.12);
        low += cutoff * (noise.next() - low);
        lower += 0.5 * cutoff * (low - lower);
        const double rumble = std::sin(Tau * (55.0 - 20.0 * t) * t) * std::exp(-t / 0.5);
        s[i] = envelope * (2.2 * lower + 0.35 * rumble);
    }
    return s;
}

void put16(std::string& out, std::uint16_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

void put32(std::string& out, std::uint32_t v)
{
    put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    put16(out, static_cast<std::uint16_t>(v >> 16));
}

// Scales the sound to a peak of 90 % and writes it as a RIFF wave file.
bool writeWave(const std::string& path, const Samples& samples)
{
    double peak = 1e-9;
    for (double v : samples)
        peak = std::max(peak, std::abs(v));
    const double scale = 0.9 * 32767.0 / peak;

    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string out;
    out += "RIFF";
    put32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1);                   // PCM
    put16(out, 1);                   // mono
    put32(out, SampleRate);
    put32(out, SampleRate * 2);      // bytes per second
    put16(out, 2);                   // bytes per frame
    put16(out, 16);                  // bits per sample
    out += "data";
    put32(out, dataBytes);
    for (double v : samples)
        put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(v * scale))));

    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file);
}

} // namespace

int main(int argc, char** argv)
{
    std::string outDir = ".";
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--out" && i + 1 < argc) {
            outDir = argv[++i];
        } else {
            std::fprintf(stderr, "usage: make_sounds [--out DIR]\n");
            return 2;
        }
    }
    struct Sound {
        const char* name;
        Samples samples;
    };
    const Sound sounds[] = {{"echolot.wav", echolot()}, {"20th.wav", fanfare()}, {"explode.wav", explosion()}};
    for (const Sound& sound : sounds) {
        const std::string path = outDir + "/" + sound.name;
        if (!writeWave(path, sound.samples)) {
            std::fprintf(stderr, "make_sounds: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s: %.2f s\n", path.c_str(), static_cast<double>(sound.samples.size()) / SampleRate);
    }
    return 0;
}
