/*
 * Without search support, --search prints one line to standard error and exits with usage status
 * 2.
 */
#include <ostream>

#include "cli_app.h"

namespace varnook {

int runCommandLineSearch(const CommandLine&, std::ostream&, std::ostream& err)
{
    err << "Varnook: --search is not available in this build\n";
    return 2;
}

}  // namespace varnook
