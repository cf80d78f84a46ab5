#include "dhgr2pc/dhgr2pc.h"

int main(int argc, char** argv) { return runDhgr2pc(argc, argv); }
