#pragma once
// The program's QApplication: German standard button texts, and a last
// boundary that keeps a stray exception from ending the program.

#include <QApplication>

namespace toolkit {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Loads Qt's German texts for the standard buttons (Ja, Nein, Abbrechen).
void installGermanTexts(QApplication& app);

} // namespace toolkit
