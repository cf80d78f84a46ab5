#include "objfmt/items.h"
#include "platform/bytes.h"

namespace objfmt {

uint16_t applyBinaryOperator(uint8_t op, uint16_t left, uint16_t right) {
  // Multiplication, division, remainder and right shift work on signed values. Signed products
  // stay within 2^30, while 65535 x 65535 would overflow an int.
  const int32_t l = static_cast<int16_t>(left);
  const int32_t r = static_cast<int16_t>(right);
  switch (op) {
    case VOP_ADD: return static_cast<uint16_t>(left + right);
    case VOP_SUB: return static_cast<uint16_t>(left - right);
    case VOP_MUL: return static_cast<uint16_t>(l * r);
    // By zero: quotient 0, remainder the left operand (left = 0 x 0 + left still holds).
    // In 32 bits -32768 / -1 is +32768, which wraps back to -32768.
    case VOP_DIV: return r == 0 ? 0 : static_cast<uint16_t>(l / r);
    // Division truncates toward zero and the remainder takes the sign of the left operand: -7 / 2
    // is -3 and -7 % 2 is -1.
    case VOP_MOD: return r == 0 ? left : static_cast<uint16_t>(l % r);
    case VOP_AND: return left & right;
    case VOP_OR: return left | right;
    case VOP_XOR: return left ^ right;
    // Counts are taken unsigned; 16 or more shift every bit out.
    case VOP_SHR: return static_cast<uint16_t>(right >= 16 ? (l < 0 ? -1 : 0) : (l >> right));
    case VOP_SHL: return static_cast<uint16_t>(right >= 16 ? 0 : (left << right));
    default: return 0;
  }
}

uint16_t applyUnaryOperator(uint8_t op, uint16_t operand) {
  switch (op) {
    case VOP_NOT: return static_cast<uint16_t>(~operand);
    // Wraps in 16 bits, so 0x8000 negated stays 0x8000.
    case VOP_NEG: return static_cast<uint16_t>(-operand);
    case VOP_HIGH: return (operand >> 8) & 0xFF;
    case VOP_LOW: return operand & 0xFF;
    default: return 0;
  }
}

namespace {

// Carries what stays the same through the recursion. Segment and badCode refer to the caller's
// variables, so a nested operand writes its result there directly.
struct Evaluation {
  ByteSource& source;
  const ExprContext& context;
  uint16_t& segment;
  uint8_t& badCode;
};

ExprResult readByte(Evaluation& e, uint8_t& b) {
  const int c = e.source.get();
  if (c < 0) return ExprResult::Short;
  b = static_cast<uint8_t>(c);
  return ExprResult::Ok;
}

ExprResult readWordOperand(Evaluation& e, uint16_t& w) {
  uint8_t bytes[2];
  if (readByte(e, bytes[0]) != ExprResult::Ok || readByte(e, bytes[1]) != ExprResult::Ok)
    return ExprResult::Short;
  w = platform::readWord(bytes);
  return ExprResult::Ok;
}

ExprResult readK(Evaluation& e, uint8_t t, uint16_t& k) {
  uint8_t next;
  if (readByte(e, next) != ExprResult::Ok) return ExprResult::Short;
  k = itemK(t, next);
  return ExprResult::Ok;
}

// An entry reference sets the segment unless the entry is absolute.
ExprResult entryValue(const IndexPair* table, uint32_t count, uint16_t k, uint16_t& value,
                      uint16_t& segment, bool alwaysSegment) {
  if (k >= count || table == nullptr) return ExprResult::Bad;
  value = table[k].value;
  if (alwaysSegment || table[k].segment != SEGMENT_ABSOLUTE) segment = table[k].segment;
  return ExprResult::Ok;
}

ExprResult evaluate(Evaluation& e, uint8_t t, uint16_t& value, int depth) {
  if (depth > EXPR_DEPTH_LIMIT) return ExprResult::Bad;
  const ExprContext& c = e.context;
  uint16_t k = 0, w = 0;
  ExprResult rc = ExprResult::Ok;
  switch (t & 0xF0) {
    case EXPR_OPERATOR: {
      const uint8_t op = t & 0x0F;
      if (op == 0) {
        e.badCode = t;
        return ExprResult::Unknown;
      }
      uint8_t next;
      uint16_t left = 0, right = 0;
      if ((rc = readByte(e, next)) != ExprResult::Ok) return rc;
      if ((rc = evaluate(e, next, left, depth + 1)) != ExprResult::Ok) return rc;
      if (isBinaryOperator(op)) {
        if ((rc = readByte(e, next)) != ExprResult::Ok) return rc;
        if ((rc = evaluate(e, next, right, depth + 1)) != ExprResult::Ok) return rc;
        value = applyBinaryOperator(op, left, right);
      } else if (op == VOP_SEGMENT) {
        value = e.segment;
      } else {
        value = applyUnaryOperator(op, left);
      }
      return ExprResult::Ok;
    }
    case EXPR_SMALL: value = t & 0x0F; return ExprResult::Ok;
    case EXPR_NEGATIVE: value = static_cast<uint16_t>(-(t & 0x0F) - 1); return ExprResult::Ok;
    case EXPR_CONSTANT:
      if ((rc = readK(e, t, k)) != ExprResult::Ok) return rc;
      value = static_cast<uint16_t>(k - 2048);
      return ExprResult::Ok;
    case EXPR_UNNAMED:
      if ((rc = readK(e, t, k)) != ExprResult::Ok) return rc;
      return entryValue(c.unnamed, c.unnamedCount, k, value, e.segment, false);
    case EXPR_NAMED:
      if ((rc = readK(e, t, k)) != ExprResult::Ok) return rc;
      return entryValue(c.named, c.namedCount, k, value, e.segment, false);
    case EXPR_CODEREL:
      if ((rc = readK(e, t, k)) != ExprResult::Ok) return rc;
      value = static_cast<uint16_t>(c.codeBase + k);
      e.segment = c.codeSegment;
      return ExprResult::Ok;
    case EXPR_DATAREL:
      if ((rc = readK(e, t, k)) != ExprResult::Ok) return rc;
      value = static_cast<uint16_t>(c.dataBase + k);
      e.segment = c.dataSegment;
      return ExprResult::Ok;
    case EXPR_UDATAREL:
      if ((rc = readK(e, t, k)) != ExprResult::Ok) return rc;
      value = static_cast<uint16_t>(c.udataBase + k);
      e.segment = c.dataSegment;
      return ExprResult::Ok;
    case EXPR_NAMED_PLUS: {
      if ((rc = readK(e, t, k)) != ExprResult::Ok) return rc;
      if ((rc = readWordOperand(e, w)) != ExprResult::Ok) return rc;
      uint16_t v = 0;
      if ((rc = entryValue(c.named, c.namedCount, k, v, e.segment, true)) != ExprResult::Ok)
        return rc;
      value = static_cast<uint16_t>(v + w);
      return ExprResult::Ok;
    }
    case EXPR_SINGLE:
      switch (t) {
        case EXPR_SEGDATA: value = c.dataSegment; return ExprResult::Ok;
        case EXPR_SEGCODE: value = c.codeSegment; return ExprResult::Ok;
        case EXPR_WORD:
        case EXPR_CODE_WORD:
        case EXPR_DATA_WORD:
        case EXPR_UDATA_WORD:
          if ((rc = readWordOperand(e, w)) != ExprResult::Ok) return rc;
          if (t == EXPR_WORD) {
            value = w;
          } else if (t == EXPR_CODE_WORD) {
            value = static_cast<uint16_t>(c.codeBase + w);
            e.segment = c.codeSegment;
          } else {
            value = static_cast<uint16_t>((t == EXPR_DATA_WORD ? c.dataBase : c.udataBase) + w);
            e.segment = c.dataSegment;
          }
          return ExprResult::Ok;
        default: return ExprResult::Bad;
      }
    default:  // 0x00-0x1F, 0x80-0x9F, 0xE0-0xEF
      e.badCode = t;
      return ExprResult::Unknown;
  }
}

}  // namespace

ExprResult evaluateExpression(ByteSource& source, uint8_t first, const ExprContext& context,
                              uint16_t& value, uint16_t& segment, uint8_t& badCode) {
  Evaluation e{source, context, segment, badCode};
  value = 0;
  return evaluate(e, first, value, 0);
}

}  // namespace objfmt
