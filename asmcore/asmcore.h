// The assembler front end shared by the 6502 assembler and the pseudo-code assembler, as a
// machine sees it: the run state and the operations a machine's instructions use. Each part has
// its own header; this one gathers them.
#pragma once

#include "asmcore/driver.h"
#include "asmcore/emit.h"
#include "asmcore/expression.h"
#include "asmcore/lexer.h"
#include "asmcore/report.h"
#include "asmcore/state.h"
#include "asmcore/statement.h"
#include "objfmt/module.h"  // the symbol kinds and flags a machine gives its symbols
