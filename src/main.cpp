/*
 * Passes the arguments on and returns the result as exit code.
 */
#include "System/VYStartup.h"

int main(int argc, char *argv[])
{
    return VYStartup::run(argc, argv);
}
