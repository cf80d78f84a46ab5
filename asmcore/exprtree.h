// An expression as parsed: the folded tree of the expression last parsed (nodes from a pool of
// the statement) and its encoding as the object module's prefix value expression.
#pragma once

#include <cstdint>

#include "asmcore/limits.h"
#include "asmcore/symbols.h"
#include "platform/bytes.h"

namespace asmcore {

enum class NodeType : uint8_t { Constant, Symbol, Binary, Negate };

struct ExprNode {
  uint16_t value;  // constant, or the operator character
  NodeType type;
  AsmSymbol* symbol;  // symbol reference
  ExprNode* left;
  ExprNode* right;  // also the operand of a negation
};

struct Expression {
  ExprNode pool[EXPR_POOL_SIZE];
  int poolUsed = 0;
  ExprNode* tree = nullptr;  // the folded tree of the expression last parsed
  uint8_t buffer[EXPR_BUFFER_SIZE] = {};
  int length = 0;
  bool overflow = false;

  // An absolute value is encoded as the literal word: 0x11, low byte, high byte.
  bool isAbsolute() const { return (buffer[0] >> 4) == 1; }
  uint16_t value() const { return platform::readWord(buffer + 1); }
};

}  // namespace asmcore
