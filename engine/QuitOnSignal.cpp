/*
 * The handler only sets a flag, since a signal handler may do very little, and Update later turns
 * that flag into Application::Quit on the main thread.
 */
#include "engine/QuitOnSignal.h"

#include <stdexcept>

#include "engine/Application.h"

namespace Tessel {
namespace {

volatile std::sig_atomic_t quitSignalled = 0;

extern "C" void RecordQuitSignal(int) {
    quitSignalled = 1;
}

}  // namespace

QuitOnSignal::QuitOnSignal() {
    // A flag left set by an earlier instance would otherwise quit the new run at its first Update.
    quitSignalled = 0;
    struct sigaction action {};
    action.sa_handler = RecordQuitSignal;
    action.sa_flags = SA_RESETHAND;  // a second signal, while shutting down, ends the process at once
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGINT, &action, &savedInterrupt_) != 0 ||
        sigaction(SIGTERM, &action, &savedTerminate_) != 0)
        throw std::runtime_error("QuitOnSignal: cannot install the SIGINT and SIGTERM handlers");
}

QuitOnSignal::~QuitOnSignal() {
    sigaction(SIGINT, &savedInterrupt_, nullptr);
    sigaction(SIGTERM, &savedTerminate_, nullptr);
}

void QuitOnSignal::Update() {
    if (quitSignalled) Application::Quit();
}

}  // namespace Tessel
