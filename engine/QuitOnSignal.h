#pragma once
// Ends the frame loop as Application::Quit does when the process receives SIGINT or SIGTERM: the
// frame in progress finishes, OnApplicationQuit reaches every component and the store is saved.
// Meant for runs without a window, whose loop reads no window events (SDL's own handlers only queue
// a quit event for the window). A second signal, should shutting down hang, ends the process as
// usual. While it lives it replaces the process's handlers of both signals (restored when it
// goes); one at a time per process. Main thread.

#include <csignal>

#include "engine/Engine.h"

namespace Tessel {

class QuitOnSignal : public EngineSystem {
public:
    QuitOnSignal();
    ~QuitOnSignal() override;
    QuitOnSignal(const QuitOnSignal&) = delete;
    QuitOnSignal& operator=(const QuitOnSignal&) = delete;

    void Update() override;  // asks the engine to quit once a signal has arrived

private:
    struct sigaction savedInterrupt_ {};
    struct sigaction savedTerminate_ {};
};

}  // namespace Tessel
