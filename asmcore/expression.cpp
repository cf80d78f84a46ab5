// Expressions: terms joined by + - * / from left to right with no precedence, folded where
// both sides are constants, and encoded as the object module's prefix value expression.
#include "asmcore/expression.h"

#include "asmcore/lexer.h"
#include "asmcore/report.h"
#include "objfmt/items.h"
#include "objfmt/module.h"

namespace asmcore {
namespace {

// Nodes come from the pool and are not freed one by one; the next parseExpression reclaims them by
// setting poolUsed back to 0. Null means the pool is full, and each caller passes that on until
// parseExpression returns TOK_ERROR.
ExprNode* newNode(AsmState& as, NodeType type, uint16_t value) {
  if (as.expr.poolUsed == EXPR_POOL_SIZE) return nullptr;  // the statement fails
  ExprNode* n = &as.expr.pool[as.expr.poolUsed++];
  n->type = type;
  n->value = value;
  n->symbol = nullptr;
  n->left = n->right = nullptr;
  return n;
}

// Reads one operand and any signs before it. A '*' met here is the location, while parseExpression
// takes the '*' between two terms as multiplication. Null means there was no valid term, as when a
// line ends after an operator.
ExprNode* parseTerm(AsmState& as) {
  for (;;) {
    int t = nextToken(as);
    switch (t) {
      case '*': {
        // The line-start location, relocated as a label at the start of the line would be: the
        // segment's start plus the offset.
        ExprNode* start = newNode(as, NodeType::Symbol, 0);
        if (!start) return nullptr;
        start->symbol = as.symbols.segmentStart(as.pass.inData);
        if (!start->symbol) [[unlikely]] {
          symbolStorageExhausted(as);
          return nullptr;  // the statement fails; the line loop stops after the line
        }
        // Offset 0 needs no sum, so the bare segment start will do. With lineStart 0x10 the term
        // becomes start + 16.
        if (as.pass.lineStart == 0) return start;
        ExprNode* sum = newNode(as, NodeType::Binary, '+');
        if (!sum) return nullptr;
        sum->left = start;
        sum->right = newNode(as, NodeType::Constant, as.pass.lineStart);
        return sum->right ? sum : nullptr;
      }
      case '+': continue;  // the term itself
      case '-': {
        ExprNode* n = newNode(as, NodeType::Negate, 0);
        if (!n) return nullptr;
        // The sign binds to the next term only: -2+3 gives 1, not -5.
        n->right = parseTerm(as);
        return n->right ? n : nullptr;
      }
      case TOK_NUMBER: return newNode(as, NodeType::Constant, as.token.value);
      case TOK_SYMBOL: {
        AsmSymbol* s = as.token.symbol;
        // An absolute symbol's value is copied now, which lets it fold. Any other kind, undefined
        // included, stays a reference by index.
        if (s->kind == objfmt::SYM_ABSOLUTE) return newNode(as, NodeType::Constant, s->value);
        ExprNode* n = newNode(as, NodeType::Symbol, 0);
        if (n) n->symbol = s;
        return n;
      }
      default: return nullptr;
    }
  }
}

// Works bottom-up and rewrites nodes in place, so pointers to them stay good. Only a node whose
// operands are both constant collapses: lab+1+2 is (lab+1)+2 and keeps both additions.
void fold(ExprNode* n) {
  if (n->type == NodeType::Negate) {
    fold(n->right);
    if (n->right->type == NodeType::Constant) {
      n->type = NodeType::Constant;
      n->value = static_cast<uint16_t>(-n->right->value);
    }
  } else if (n->type == NodeType::Binary) {
    fold(n->left);
    fold(n->right);
    if (n->left->type == NodeType::Constant && n->right->type == NodeType::Constant) {
      uint16_t a = n->left->value, b = n->right->value, r = 0;
      switch (n->value) {
        case '+': r = static_cast<uint16_t>(a + b); break;
        case '-': r = static_cast<uint16_t>(a - b); break;
        // Widening to unsigned avoids signed overflow in int: 0xFFFF * 0xFFFF wraps to 1. Division
        // is unsigned too, so -4/2 gives 0x7FFE.
        case '*': r = static_cast<uint16_t>(unsigned{a} * b); break;
        default: r = b ? static_cast<uint16_t>(a / b) : 0; break;  // x/0 folds to 0
      }
      n->type = NodeType::Constant;
      n->value = r;
    }
  }
}

inline void put(AsmState& as, uint8_t b) {
  // Bytes past the end are dropped and only flagged; parseExpression turns the flag into TOK_ERROR
  // once encoding is done.
  if (as.expr.length == EXPR_BUFFER_SIZE) {
    as.expr.overflow = true;
    return;
  }
  as.expr.buffer[as.expr.length++] = b;
}

void putReference(AsmState& as, AsmSymbol* s) {
  bool local = isLocalName(s);
  // Must come before the numbering below, as only a start still at index -1 is noted, for
  // forgetStartNumbered to take back.
  if (s->index == -1 && as.symbols.isSegmentStart(s)) as.symbols.noteStartNumbered(s);
  if (local)
    as.symbols.numberLocal(s);
  else
    as.symbols.numberNamed(s);
  if (s->index >= static_cast<int32_t>(objfmt::SYMBOL_INDEX_LIMIT))
    reportError(as, "Too many symbols in one module.");
  uint16_t k = static_cast<uint16_t>(s->index);
  // The index goes out as 12 bits, the low four in the first byte: 0x123 gives the opcode plus 3,
  // then 0x12.
  put(as, static_cast<uint8_t>((local ? objfmt::EXPR_UNNAMED : objfmt::EXPR_NAMED) + (k & 15)));
  put(as, static_cast<uint8_t>((k >> 4) & 0xFF));
}

void encode(AsmState& as, const ExprNode* n) {
  switch (n->type) {
    case NodeType::Constant: {
      // Read as signed so that values just below 65536 get short forms: 0xFFFF is -1 and takes one
      // byte.
      int c = static_cast<int16_t>(n->value);
      if (c >= 0 && c <= 15) {
        put(as, static_cast<uint8_t>(objfmt::EXPR_SMALL + c));
      } else if (c >= -16 && c <= -1) {
        put(as, static_cast<uint8_t>(objfmt::EXPR_NEGATIVE + (-c - 1)));
      } else if (c >= -2048 && c <= 2047) {
        // The bias makes the range 0 to 4095, which fits 12 bits: 100 becomes 0x864, sent as
        // EXPR_CONSTANT + 4, then 0x86.
        int k = c + 2048;
        put(as, static_cast<uint8_t>(objfmt::EXPR_CONSTANT + (k & 15)));
        put(as, static_cast<uint8_t>(k >> 4));
      } else {
        put(as, objfmt::EXPR_WORD);
        put(as, static_cast<uint8_t>(n->value));
        put(as, static_cast<uint8_t>(n->value >> 8));
      }
      break;
    }
    case NodeType::Symbol: putReference(as, n->symbol); break;
    case NodeType::Negate:
      put(as, objfmt::EXPR_OPERATOR + objfmt::VOP_NEG);
      encode(as, n->right);
      break;
    default: {
      uint8_t op = n->value == '+'   ? objfmt::VOP_ADD
                   : n->value == '-' ? objfmt::VOP_SUB
                   : n->value == '*' ? objfmt::VOP_MUL
                                     : objfmt::VOP_DIV;
      put(as, static_cast<uint8_t>(objfmt::EXPR_OPERATOR + op));
      encode(as, n->left);
      encode(as, n->right);
      break;
    }
  }
}

// Adds a term to the sum of constants and the count of the symbol (each with the sign it
// stands under); false where a symbol is multiplied, divided or a second one appears.
bool sumTerms(const ExprNode* n, int sign, AsmSymbol*& symbol, int& count, uint16_t& sum) {
  switch (n->type) {
    case NodeType::Constant: sum = static_cast<uint16_t>(sum + sign * n->value); return true;
    case NodeType::Symbol:
      if (symbol && symbol != n->symbol) return false;
      symbol = n->symbol;
      count += sign;
      return true;
    case NodeType::Negate: return sumTerms(n->right, -sign, symbol, count, sum);
    default:
      if (n->value != '+' && n->value != '-') return false;
      // Subtraction flips the sign for the right side only: 5+lab-2 gives count 1 and sum 3.
      return sumTerms(n->left, sign, symbol, count, sum) &&
             sumTerms(n->right, n->value == '+' ? sign : -sign, symbol, count, sum);
  }
}

}  // namespace

bool exprSymbolPlusConstant(const AsmState& as, AsmSymbol** symbol, uint16_t* offset) {
  if (!as.expr.tree || exprIsAbsolute(as)) return false;
  AsmSymbol* s = nullptr;
  int count = 0;
  uint16_t sum = 0;
  // The count must end at exactly 1: lab-lab gives 0 and 10-lab gives -1, and neither is a symbol
  // plus a constant.
  if (!sumTerms(as.expr.tree, 1, s, count, sum) || count != 1) return false;
  *symbol = s;
  *offset = sum;
  return true;
}

bool exprLineLocation(const AsmState& as, uint16_t* offset) {
  AsmSymbol* s = nullptr;
  // The offset may be written even when the symbol is another one, so use it only on true.
  return exprSymbolPlusConstant(as, &s, offset) && s == as.symbols.madeSegmentStart(as.pass.inData);
}

int parseExpression(AsmState& as) {
  // Clears the note of the previous expression, so that forgetLineLocation can only undo a
  // numbering made by this one.
  as.symbols.clearStartNumbered();
  as.expr.poolUsed = 0;
  as.expr.length = 0;
  as.expr.overflow = false;
  as.expr.tree = nullptr;
  ExprNode* tree = parseTerm(as);
  if (!tree) return TOK_ERROR;
  for (;;) {
    int t = nextToken(as);
    // The lexer also reports TOK_EOL at a blank inside the operand, so "a + b" ends after a.
    if (t == TOK_EOL || t == ')' || t == ',') {
      if (tree->type == NodeType::Binary || tree->type == NodeType::Negate) fold(tree);
      as.expr.tree = tree;
      if (tree->type == NodeType::Constant) {
        // A constant result takes the three-byte form whatever its size, since isAbsolute and
        // value read it back from these bytes.
        as.expr.buffer[0] = 0x11;
        as.expr.buffer[1] = static_cast<uint8_t>(tree->value);
        as.expr.buffer[2] = static_cast<uint8_t>(tree->value >> 8);
        as.expr.length = 3;
        return t;
      }
      encode(as, tree);
      return as.expr.overflow ? TOK_ERROR : t;
    }
    if (t != '+' && t != '-' && t != '*' && t != '/') return TOK_ERROR;
    ExprNode* n = newNode(as, NodeType::Binary, static_cast<uint16_t>(t));
    if (!n) return TOK_ERROR;
    // The tree so far becomes the left operand, which gives strict left-to-right order: 2+3*4 is
    // (2+3)*4 = 20.
    n->left = tree;
    n->right = parseTerm(as);
    if (!n->right) return TOK_ERROR;
    tree = n;
  }
}

}  // namespace asmcore
