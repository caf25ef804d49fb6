/*
 * The entry point hands the arguments to ZeltMain and returns its exit status.
 */
#include "app/startup.h"

int main(int argc, char** argv) { return ZeltMain(argc, argv); }
