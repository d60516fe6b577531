#pragma once
// A sound output for tests: it plays nothing and keeps the full names of the
// wave files it was asked to play, in order.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "presentation/forms/soundplayer.h"

class RecordingSound : public SoundOutput {
public:
    explicit RecordingSound(std::shared_ptr<std::vector<std::string>> played) : m_played(std::move(played)) {}
    void play(const std::string& path) override { m_played->push_back(path); }

    // Gives player a recording output; the returned list fills as it plays.
    static std::shared_ptr<std::vector<std::string>> install(SoundPlayer& player)
    {
        auto played = std::make_shared<std::vector<std::string>>();
        player.LoadSoundRoutine(std::make_unique<RecordingSound>(played));
        return played;
    }

private:
    std::shared_ptr<std::vector<std::string>> m_played;
};
