// The remote build: the same program, every statement, request and file going to a data
// server.
#include "shell/appstate.h"
#include "tessel/tessel.h"

int main(int argc, char** argv) {
    quillon::state().RunMode = QString::fromUtf8(quillon::kRunModeRemote);
    return runTessel(argc, argv);
}
