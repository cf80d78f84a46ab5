#include "dhgrgray/dhgrgray.h"

int main(int argc, char** argv) { return runDhgrgray(argc, argv); }
