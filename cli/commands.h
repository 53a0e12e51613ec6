// The commands of the command line, each filling the run's report.
#pragma once

#include "cli/options.h"
#include "cli/report.h"

void run_command(const Options &o, RunReport &report);
