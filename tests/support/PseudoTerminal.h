#pragma once

#include <QByteArray>
#include <QString>

namespace test {

// A pseudo-terminal standing in for a serial device (receipt printer, pole display, drawer): the
// program opens slavePath() as its port, the test reads what arrived on the master side. The
// slave stays open here as well, so the terminal keeps its line settings between the calls that
// open and close it, as a real serial port does.
class PseudoTerminal {
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool isOpen() const { return master_ >= 0 && slave_ >= 0; }
    QString slavePath() const { return slavePath_; }
    int slave() const { return slave_; }

    // Everything received so far: waits up to FirstWaitMs for the first bytes, then reads until
    // 50 ms pass without more.
    QByteArray received(int FirstWaitMs = 500);

private:
    int master_ = -1, slave_ = -1;
    QString slavePath_;
};

} // namespace test
