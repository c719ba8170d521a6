/*
 * Starts the program by handing the command line to runTessel().
 */
#include "tessel.h"

int main(int argc, char** argv) {
    return runTessel(argc, argv);
}
