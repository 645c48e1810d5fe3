// Process entry of both programs: the host does the work, diagnostics records the exit code.
#include "host/diagnostics.h"
#include "host/host.h"

int main(int argc, char **argv) {
#ifdef PELQUIN_PROGRAM
    host_program_name = PELQUIN_PROGRAM;
#endif
    int code = host_main(argc, argv);
    cyc_diagnostics_exit(code);
    host_end_by_stop_signal();
    return code;
}
