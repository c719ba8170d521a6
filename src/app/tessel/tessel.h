#pragma once

// The main program: the windows, the login and the event loop; the exit code.
int runTessel(int argc, char** argv);
