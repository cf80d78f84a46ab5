/*
 * Passes the command line through; runSixpic's result becomes the exit status.
 */
#include "sixpic/sixpic.h"

int main(int argc, char** argv) { return sixpic::runSixpic(argc, argv); }
