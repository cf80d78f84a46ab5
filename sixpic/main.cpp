/*
 * Hands the command line to runSixpic and returns its exit code.
 */
#include "sixpic/sixpic.h"

int main(int argc, char** argv) { return runSixpic(argc, argv); }
