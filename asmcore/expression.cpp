// Expressions: terms joined by + - * / from left to right with no precedence, folded where
// both sides are constants, and encoded as the object module's prefix value expression.
#include "asmcore/asmcore.h"
#include "objfmt/items.h"
#include "platform/bytes.h"

namespace {

ExprNode* newNode(AsmState& as, uint8_t type, uint16_t value) {
  if (as.poolUsed == EXPR_POOL_SIZE) return nullptr;  // the statement fails
  ExprNode* n = &as.pool[as.poolUsed++];
  n->type = type;
  n->value = value;
  n->symbol = nullptr;
  n->left = n->right = nullptr;
  return n;
}

ExprNode* parseTerm(AsmState& as) {
  for (;;) {
    int t = nextToken(as);
    switch (t) {
      case '*': {
        // The line-start location, relocated as a label at the start of the line would be: the
        // segment's start plus the offset.
        ExprNode* start = newNode(as, EXPR_NODE_SYMBOL, 0);
        if (!start) return nullptr;
        start->symbol = segmentStartSymbol(as, as.inData);
        if (as.lineStart == 0) return start;
        ExprNode* sum = newNode(as, EXPR_NODE_BINARY, '+');
        if (!sum) return nullptr;
        sum->left = start;
        sum->right = newNode(as, EXPR_NODE_CONSTANT, as.lineStart);
        return sum->right ? sum : nullptr;
      }
      case '+': continue;  // the term itself
      case '-': {
        ExprNode* n = newNode(as, EXPR_NODE_NEGATE, 0);
        if (!n) return nullptr;
        n->right = parseTerm(as);
        return n->right ? n : nullptr;
      }
      case TOK_NUMBER: return newNode(as, EXPR_NODE_CONSTANT, as.tokenValue);
      case TOK_SYMBOL: {
        AsmSymbol* s = as.currentSymbol;
        if (s->kind == objfmt::SYM_ABSOLUTE) return newNode(as, EXPR_NODE_CONSTANT, s->value);
        ExprNode* n = newNode(as, EXPR_NODE_SYMBOL, 0);
        if (n) n->symbol = s;
        return n;
      }
      default: return nullptr;
    }
  }
}

void fold(ExprNode* n) {
  if (n->type == EXPR_NODE_NEGATE) {
    fold(n->right);
    if (n->right->type == EXPR_NODE_CONSTANT) {
      n->type = EXPR_NODE_CONSTANT;
      n->value = static_cast<uint16_t>(-n->right->value);
    }
  } else if (n->type == EXPR_NODE_BINARY) {
    fold(n->left);
    fold(n->right);
    if (n->left->type == EXPR_NODE_CONSTANT && n->right->type == EXPR_NODE_CONSTANT) {
      uint16_t a = n->left->value, b = n->right->value, r = 0;
      switch (n->value) {
        case '+': r = static_cast<uint16_t>(a + b); break;
        case '-': r = static_cast<uint16_t>(a - b); break;
        case '*': r = static_cast<uint16_t>(unsigned{a} * b); break;
        default: r = b ? static_cast<uint16_t>(a / b) : 0; break;  // x/0 folds to 0
      }
      n->type = EXPR_NODE_CONSTANT;
      n->value = r;
    }
  }
}

inline void put(AsmState& as, uint8_t b) {
  if (as.exprLength == EXPR_BUFFER_SIZE) {
    as.exprOverflow = true;
    return;
  }
  as.exprBuffer[as.exprLength++] = b;
}

void putReference(AsmState& as, AsmSymbol* s) {
  bool local = isLocalName(s);
  if (s->index == -1 && (s == as.segmentStart[0] || s == as.segmentStart[1])) {
    as.startNumbered = s;
    as.tailBeforeStart = as.localTail;
  }
  if (local)
    numberLocal(as, s);
  else
    numberNamed(as, s);
  if (s->index >= static_cast<int32_t>(objfmt::SYMBOL_INDEX_LIMIT))
    reportError(as, "Too many symbols in one module.");
  uint16_t k = static_cast<uint16_t>(s->index);
  put(as, static_cast<uint8_t>((local ? objfmt::EXPR_UNNAMED : objfmt::EXPR_NAMED) + (k & 15)));
  put(as, static_cast<uint8_t>((k >> 4) & 0xFF));
}

void encode(AsmState& as, const ExprNode* n) {
  switch (n->type) {
    case EXPR_NODE_CONSTANT: {
      int c = static_cast<int16_t>(n->value);
      if (c >= 0 && c <= 15) {
        put(as, static_cast<uint8_t>(objfmt::EXPR_SMALL + c));
      } else if (c >= -16 && c <= -1) {
        put(as, static_cast<uint8_t>(objfmt::EXPR_NEGATIVE + (-c - 1)));
      } else if (c >= -2048 && c <= 2047) {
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
    case EXPR_NODE_SYMBOL: putReference(as, n->symbol); break;
    case EXPR_NODE_NEGATE:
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
    case EXPR_NODE_CONSTANT: sum = static_cast<uint16_t>(sum + sign * n->value); return true;
    case EXPR_NODE_SYMBOL:
      if (symbol && symbol != n->symbol) return false;
      symbol = n->symbol;
      count += sign;
      return true;
    case EXPR_NODE_NEGATE: return sumTerms(n->right, -sign, symbol, count, sum);
    default:
      if (n->value != '+' && n->value != '-') return false;
      return sumTerms(n->left, sign, symbol, count, sum) &&
             sumTerms(n->right, n->value == '+' ? sign : -sign, symbol, count, sum);
  }
}

}  // namespace

bool exprSymbolPlusConstant(const AsmState& as, AsmSymbol** symbol, uint16_t* offset) {
  if (!as.exprTree || exprIsAbsolute(as)) return false;
  AsmSymbol* s = nullptr;
  int count = 0;
  uint16_t sum = 0;
  if (!sumTerms(as.exprTree, 1, s, count, sum) || count != 1) return false;
  *symbol = s;
  *offset = sum;
  return true;
}

bool exprLineLocation(const AsmState& as, uint16_t* offset) {
  AsmSymbol* s = nullptr;
  return exprSymbolPlusConstant(as, &s, offset) && s == as.segmentStart[as.inData ? 1 : 0];
}

void forgetLineLocation(AsmState& as) {
  AsmSymbol* s = as.startNumbered;
  if (!s || as.localTail != s) return;  // numbered before, or something came after it
  as.localTail = as.tailBeforeStart;
  if (as.localTail)
    as.localTail->link = nullptr;
  else
    as.localHead = nullptr;
  s->index = -1;
  s->link = nullptr;
  as.startNumbered = nullptr;
}

int parseExpression(AsmState& as) {
  as.startNumbered = nullptr;
  as.poolUsed = 0;
  as.exprLength = 0;
  as.exprOverflow = false;
  as.exprTree = nullptr;
  ExprNode* tree = parseTerm(as);
  if (!tree) return TOK_ERROR;
  for (;;) {
    int t = nextToken(as);
    if (t == TOK_EOL || t == ')' || t == ',') {
      if (tree->type == EXPR_NODE_BINARY || tree->type == EXPR_NODE_NEGATE) fold(tree);
      as.exprTree = tree;
      if (tree->type == EXPR_NODE_CONSTANT) {
        as.exprBuffer[0] = 0x11;
        as.exprBuffer[1] = static_cast<uint8_t>(tree->value);
        as.exprBuffer[2] = static_cast<uint8_t>(tree->value >> 8);
        as.exprLength = 3;
        return t;
      }
      encode(as, tree);
      return as.exprOverflow ? TOK_ERROR : t;
    }
    if (t != '+' && t != '-' && t != '*' && t != '/') return TOK_ERROR;
    ExprNode* n = newNode(as, EXPR_NODE_BINARY, static_cast<uint16_t>(t));
    if (!n) return TOK_ERROR;
    n->left = tree;
    n->right = parseTerm(as);
    if (!n->right) return TOK_ERROR;
    tree = n;
  }
}
