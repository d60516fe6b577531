#include "presentation/forms/soundplayer.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>
#include <map>

#include "platform/filesys.h"
#include "platform/ui.h"
#include "state/appstate.h"

namespace {

// Qt Multimedia's sound effects on one audio device; one effect per wave file,
// kept so that a file is decoded once and a sound may still play while the
// next starts.
class QtSoundOutput : public SoundOutput {
public:
    explicit QtSoundOutput(QAudioDevice device) : m_device(std::move(device)) {}

    void play(const std::string& path) override
    {
        auto& effect = m_effects[path];
        if (!effect) {
            effect = std::make_unique<QSoundEffect>(m_device);
            // A play() before the file has loaded starts as soon as it has.
            effect->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
        }
        effect->play();
    }

private:
    QAudioDevice m_device;
    std::map<std::string, std::unique_ptr<QSoundEffect>> m_effects;
};

// Qt's audio back end complains on stderr when there is no sound server; a
// machine without sound is normal for this program, so the probe keeps quiet.
class QuietMessages {
public:
    QuietMessages() : m_previous(qInstallMessageHandler(&drop)) {}
    ~QuietMessages() { qInstallMessageHandler(m_previous); }
    QuietMessages(const QuietMessages&) = delete;
    QuietMessages& operator=(const QuietMessages&) = delete;

private:
    static void drop(QtMsgType, const QMessageLogContext&, const QString&) {}
    QtMessageHandler m_previous;
};

QAudioDevice findSoundOutput()
{
    const QuietMessages quiet;
    return QMediaDevices::defaultAudioOutput();
}

} // namespace

SoundPlayer::SoundPlayer() = default;
SoundPlayer::~SoundPlayer() = default;

void SoundPlayer::LoadSoundRoutine()
{
    QAudioDevice device = findSoundOutput();
    if (device.isNull())
        m_output.reset();
    else
        m_output = std::make_unique<QtSoundOutput>(std::move(device));
}

void SoundPlayer::LoadSoundRoutine(std::unique_ptr<SoundOutput> output)
{
    m_output = std::move(output);
}

void SoundPlayer::PlaySoundFile(const std::string& name) const
{
    const AppState& s = appState();
    if (!m_output || s.SoundOn != 1)
        return;
    const std::string path = s.StartDir + "/" + name;
    if (platform::fileExists(path))
        m_output->play(path);
    else
        ui().beep(platform::beep::Default);
}
