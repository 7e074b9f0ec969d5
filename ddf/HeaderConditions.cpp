/*
 * Decides preprocessor #if conditions and expands #include operands, given a lookup from macro
 * names to their definitions. Text is split into preprocessing tokens by Tokenize. TExpander then
 * replaces macros, using per-token hide sets so that a macro is not re-expanded inside its own
 * result. TEvaluator parses the expanded tokens by recursive descent over 64-bit values that carry
 * C signedness. Any fault throws TBadExpression, which the public functions catch. ConditionHolds
 * then answers false and ExpandedIncludeName answers nullopt.
 */
#include "ddf/HeaderConditions.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <vector>

namespace ddf {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The name at the start of s; empty when s starts with none.
std::string_view LeadingName(std::string_view s) {
  // For example, "ab1 c" gives "ab1" and "1ab" gives an empty view.
  if (s.empty() || !IsCppNameStart(s[0])) return {};
  size_t end = 1;
  while (end < s.size() && IsCppNameChar(s[end])) ++end;
  return s.substr(0, end);
}

// A fault in an #if expression: the preprocessor reports it and takes the block as not taken.
struct TBadExpression {};

// Mark tokens are only created by Substitute and are removed before its result leaves it.
enum class TTok : uint8_t { Name, Number, Char, String, Punct, Mark };
struct TToken {
  TTok Kind = TTok::Punct;
  // Kept so that stringizing and <...> include names can restore one blank between tokens.
  bool Space = false;  // blanks before it
  std::string Text;
  std::vector<std::string> Hide;  // macros that are not replaced again in it
};

bool IsPunct(const TToken& t, std::string_view p) { return t.Kind == TTok::Punct && t.Text == p; }

// Three-character punctuators come first, so "<<=" wins over "<<"; a character matching none of
// these becomes a one-character Punct token.
constexpr std::string_view kPunctuators[] = {"...", "<<=", ">>=", "##", "&&", "||", "==", "!=", "<=", ">=",
                                             "<<",  ">>",  "->",  "++", "--", "+=", "-=", "*=", "/=", "%=",
                                             "&=",  "|=",  "^=",  "<:", ":>", "<%", "%>", "%:"};

// Never fails: blanks and newlines only set Space on the following token, and an unterminated
// literal runs to the end of s.
std::vector<TToken> Tokenize(std::string_view s) {
  std::vector<TToken> tokens;
  bool space = false;
  for (size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (IsCppBlank(c) || c == '\n') {
      space = true;
      ++i;
      continue;
    }
    TToken t;
    t.Space = space;
    space = false;
    size_t end = i + 1;
    // A name glued to a quote is the prefix of a literal: L'x' is one Char token and u8"x" one
    // String token, while Lx'a' is a name followed by a char.
    if (c == '"' || c == '\'' || (IsCppNameStart(c) && [&] {
          // a prefix of a wide or UTF literal: L'x', u8"x"
          size_t k = i;
          while (k < s.size() && IsCppNameChar(s[k])) ++k;
          const std::string_view prefix = s.substr(i, k - i);
          return k < s.size() && (s[k] == '"' || s[k] == '\'') &&
                 (prefix == "L" || prefix == "u" || prefix == "U" || prefix == "u8");
        }())) {
      size_t q = i;
      while (s[q] != '"' && s[q] != '\'') ++q;
      t.Kind = s[q] == '"' ? TTok::String : TTok::Char;
      end = q + 1;
      while (end < s.size() && s[end] != s[q]) end += s[end] == '\\' && end + 1 < s.size() ? 2 : 1;
      end = std::min(end + 1, s.size());
    } else if (IsCppNameStart(c)) {
      t.Kind = TTok::Name;
      while (end < s.size() && IsCppNameChar(s[end])) ++end;
    } else if (IsDigit(c) || (c == '.' && i + 1 < s.size() && IsDigit(s[i + 1]))) {
      t.Kind = TTok::Number;
      while (end < s.size()) {
        const char d = s[end];
        // A sign right after e, E, p or P continues the number, so "1e+5" is one token while "1+5"
        // is three.
        if ((d == '+' || d == '-') && (s[end - 1] == 'e' || s[end - 1] == 'E' || s[end - 1] == 'p' || s[end - 1] == 'P'))
          ++end;
        else if (IsCppNameChar(d) || d == '.')
          ++end;
        else
          break;
      }
    } else {
      t.Kind = TTok::Punct;
      // If no entry matches, end stays i + 1 and the token is the single character.
      for (std::string_view p : kPunctuators)
        if (s.substr(i, p.size()) == p) {
          end = i + p.size();
          break;
        }
    }
    t.Text = std::string(s.substr(i, end - i));
    tokens.push_back(std::move(t));
    i = end;
  }
  return tokens;
}

// A "..." parameter is stored as __VA_ARGS__; a named one such as "args..." keeps its name. In
// both cases Variadic is set.
struct TMacroShape {
  std::vector<std::string> Params;
  bool Variadic = false;
  std::vector<TToken> Body;
};

// The parameter list of a function-like macro's text "(a, b) body"; false when it is no valid
// list (the preprocessor then defines nothing). body receives the position after ")".
bool ParseParams(std::string_view text, std::vector<std::string>& params, bool& variadic, size_t& body) {
  // Precondition: text[0] is "(". HasParameterList checks this, and ShapeOf relies on the macro
  // being function-like.
  size_t i = 1;  // after "("
  const auto blanks = [&] {
    while (i < text.size() && IsCppBlank(text[i])) ++i;
  };
  blanks();
  if (i < text.size() && text[i] == ')') {
    body = i + 1;
    return true;
  }
  for (;;) {
    blanks();
    if (text.substr(i, 3) == "...") {
      params.emplace_back("__VA_ARGS__");
      variadic = true;
      i += 3;
    } else {
      const std::string_view name = LeadingName(text.substr(i));
      if (name.empty()) return false;
      params.emplace_back(name);
      i += name.size();
      blanks();
      if (text.substr(i, 3) == "...") {
        variadic = true;
        i += 3;
      }
    }
    blanks();
    if (i >= text.size()) return false;
    if (text[i] == ')') {
      body = i + 1;
      return true;
    }
    // Only ")" may follow a variadic parameter, so "(a, ...)" parses and "(..., a)" does not.
    if (text[i] != ',' || variadic) return false;
    ++i;
  }
}

// The definition is re-parsed at every expansion. For an object-like macro, the body is the whole
// text.
TMacroShape ShapeOf(const TMacroText& d) {
  TMacroShape shape;
  size_t body = 0;
  if (d.FunctionLike && !ParseParams(d.Text, shape.Params, shape.Variadic, body)) throw TBadExpression();
  shape.Body = Tokenize(d.Text.substr(body));
  return shape;
}

// Tokens expanded at most this often in one directive: a macro set that grows without end (each
// name twice the one before) makes the directive fail instead of the reader.
constexpr size_t kMaxExpansionSteps = 1000000;

// Expand keeps a work deque and pushes each replacement back onto its front. This rescans the
// replacement together with the rest of the line, so a function-like macro produced by an
// expansion can still take its "(" from tokens that follow.
class TExpander {
 public:
  // inIf: "defined X" is read as in #if.
  TExpander(const TMacroLookup& macros, bool inIf) : macros_(macros), inIf_(inIf) {}

  std::vector<TToken> Expand(const std::vector<TToken>& tokens) {
    std::deque<TToken> work(tokens.begin(), tokens.end());
    std::vector<TToken> out;
    while (!work.empty()) {
      // steps_ is shared by the nested Expand calls that Substitute makes for arguments, so the
      // limit covers the whole directive.
      if (++steps_ > kMaxExpansionSteps) throw TBadExpression();
      TToken t = std::move(work.front());
      work.pop_front();
      if (t.Kind != TTok::Name) {
        out.push_back(std::move(t));
        continue;
      }
      // Handled before any lookup so that the operand of defined is never replaced.
      if (inIf_ && t.Text == "defined") {
        out.push_back(Defined(work, t.Space));
        continue;
      }
      // A name already in its own hide set stays as it is; this is what ends "#define X X+1" after
      // one step.
      const TMacroText* macro = std::find(t.Hide.begin(), t.Hide.end(), t.Text) == t.Hide.end() ? macros_(t.Text) : nullptr;
      if (!macro) {
        out.push_back(std::move(t));
        continue;
      }
      const TMacroShape shape = ShapeOf(*macro);
      std::vector<std::string> hide = t.Hide;
      std::vector<std::vector<TToken>> args;
      if (macro->FunctionLike) {
        // A function-like macro name without a following "(" is an ordinary name.
        if (work.empty() || !IsPunct(work.front(), "(")) {
          out.push_back(std::move(t));
          continue;
        }
        work.pop_front();
        const TToken close = Arguments(work, shape, args);
        // What the call's ")" hides is all that stays hidden, with the macro itself.
        hide.erase(std::remove_if(hide.begin(), hide.end(),
                                  [&](const std::string& h) {
                                    return std::find(close.Hide.begin(), close.Hide.end(), h) == close.Hide.end();
                                  }),
                   hide.end());
      }
      hide.push_back(t.Text);
      std::vector<TToken> result = Substitute(shape, args, hide);
      // The first replacement token inherits the blank before the macro name.
      if (!result.empty()) result.front().Space = t.Space;
      work.insert(work.begin(), std::make_move_iterator(result.begin()), std::make_move_iterator(result.end()));
    }
    return out;
  }

 private:
  // Accepts "defined X" or "defined ( X )". A missing or non-name operand, or a missing ")",
  // throws. The result is a Number "1" or "0".
  TToken Defined(std::deque<TToken>& work, bool space) {
    const auto take = [&work]() {
      if (work.empty()) throw TBadExpression();
      TToken t = std::move(work.front());
      work.pop_front();
      return t;
    };
    TToken name = take();
    const bool paren = IsPunct(name, "(");
    if (paren) name = take();
    if (name.Kind != TTok::Name) throw TBadExpression();
    if (paren && !IsPunct(take(), ")")) throw TBadExpression();
    TToken value;
    value.Kind = TTok::Number;
    value.Space = space;
    value.Text = macros_(name.Text) ? "1" : "0";
    return value;
  }

  // The arguments of a call whose "(" was taken, up to its ")", which is returned.
  static TToken Arguments(std::deque<TToken>& work, const TMacroShape& shape, std::vector<std::vector<TToken>>& args) {
    args.assign(1, {});
    size_t depth = 0;
    while (!work.empty()) {
      TToken a = std::move(work.front());
      work.pop_front();
      if (IsPunct(a, ")") && depth == 0) {
        // F() passes no arguments to a zero-parameter macro, but F(x) still gives one argument and
        // throws below.
        if (shape.Params.empty() && args.size() == 1 && args[0].empty()) args.clear();
        // An omitted variadic part, as in F(1) for (x, ...), gets an empty __VA_ARGS__.
        if (shape.Variadic && args.size() + 1 == shape.Params.size()) args.emplace_back();
        if (args.size() != shape.Params.size()) throw TBadExpression();
        return a;
      }
      if (IsPunct(a, "(")) ++depth;
      if (IsPunct(a, ")")) --depth;
      if (IsPunct(a, ",") && depth == 0 && !(shape.Variadic && args.size() == shape.Params.size())) {
        args.emplace_back();
        continue;
      }
      args.back().push_back(std::move(a));
    }
    throw TBadExpression();  // the call has no ")" on its line
  }

  // Returns -1 for a non-name or a name that is no parameter.
  static int ParamIndex(const TMacroShape& shape, const TToken& t) {
    if (t.Kind != TTok::Name) return -1;
    for (size_t i = 0; i < shape.Params.size(); ++i)
      if (shape.Params[i] == t.Text) return static_cast<int>(i);
    return -1;
  }

  // A blank before any token after the first becomes exactly one space. Quotes and backslashes are
  // escaped only inside string and char tokens, so the argument a "b" gives "a \"b\"".
  static TToken Stringified(const std::vector<TToken>& arg, bool space) {
    TToken s;
    s.Kind = TTok::String;
    s.Space = space;
    s.Text = "\"";
    for (size_t i = 0; i < arg.size(); ++i) {
      if (i > 0 && arg[i].Space) s.Text += ' ';
      for (char c : arg[i].Text) {
        if ((arg[i].Kind == TTok::String || arg[i].Kind == TTok::Char) && (c == '"' || c == '\\')) s.Text += '\\';
        s.Text += c;
      }
    }
    s.Text += '"';
    return s;
  }

  // A parameter after # is stringized from its raw argument, and an operand of ## uses its raw
  // argument. Any other parameter is replaced by its fully expanded argument. Every output token
  // finally gains the hide set.
  std::vector<TToken> Substitute(const TMacroShape& shape, const std::vector<std::vector<TToken>>& args,
                                 const std::vector<std::string>& hide) {
    const std::vector<TToken>& body = shape.Body;
    std::vector<TToken> out;
    TToken mark;  // where an empty argument beside ## stood
    mark.Kind = TTok::Mark;
    for (size_t i = 0; i < body.size(); ++i) {
      const TToken& t = body[i];
      const int p = ParamIndex(shape, t);
      // args is empty for object-like macros, so "#" in their body is copied as a plain token.
      if (IsPunct(t, "#") && !args.empty() && i + 1 < body.size() && ParamIndex(shape, body[i + 1]) >= 0) {
        out.push_back(Stringified(args[ParamIndex(shape, body[++i])], t.Space));
      } else if (IsPunct(t, "##") && !out.empty() && i + 1 < body.size()) {
        const TToken& next = body[++i];
        const int q = ParamIndex(shape, next);
        std::vector<TToken> rhs = q >= 0 ? args[q] : std::vector<TToken>{next};
        // An empty right operand leaves the left token unchanged.
        if (rhs.empty()) continue;
        // The left operand was an empty argument, so the right side is appended without pasting.
        if (out.back().Kind == TTok::Mark) {
          out.pop_back();
          out.insert(out.end(), rhs.begin(), rhs.end());
          continue;
        }
        const bool space = out.back().Space;
        // Pasting joins the two texts and re-tokenizes them: "x" and "1" give "x1", "+" and "+"
        // give "++". A join that splits into several tokens keeps them all.
        std::vector<TToken> pasted = Tokenize(out.back().Text + rhs.front().Text);
        out.pop_back();
        if (!pasted.empty()) pasted.front().Space = space;
        out.insert(out.end(), pasted.begin(), pasted.end());
        out.insert(out.end(), rhs.begin() + 1, rhs.end());
      } else if (p >= 0) {
        // A parameter directly before "##" is the left operand and stays unexpanded.
        const bool raw = i + 1 < body.size() && IsPunct(body[i + 1], "##");
        std::vector<TToken> arg = raw ? args[p] : Expand(args[p]);
        if (arg.empty()) {
          // The Mark lets a following ## see that its left operand was empty.
          if (raw) out.push_back(mark);
          continue;
        }
        arg.front().Space = t.Space;
        out.insert(out.end(), arg.begin(), arg.end());
      } else {
        out.push_back(t);
      }
    }
    out.erase(std::remove_if(out.begin(), out.end(), [](const TToken& x) { return x.Kind == TTok::Mark; }), out.end());
    for (TToken& x : out)
      for (const std::string& h : hide)
        if (std::find(x.Hide.begin(), x.Hide.end(), h) == x.Hide.end()) x.Hide.push_back(h);
    return out;
  }

  // The lookup returns the definition for a name, or null when the name is not defined. It is held
  // by reference and must outlive the expander.
  const TMacroLookup& macros_;
  bool inIf_;
  size_t steps_ = 0;
};

// An #if value: intmax_t or uintmax_t, as the preprocessor computes.
struct TValue {
  // The raw 64-bit pattern; S() reads it as signed. Unsigned follows the C rule for intmax_t and
  // uintmax_t.
  uint64_t V = 0;
  bool Unsigned = false;
  int64_t S() const { return static_cast<int64_t>(V); }
  bool True() const { return V != 0; }
};

// Comparisons and logical operators yield signed 0 or 1 through this helper.
TValue Signed(int64_t v) { return TValue{static_cast<uint64_t>(v), false}; }

// A 0x prefix selects hex, 0b selects binary, and any other leading 0 selects octal. "08" throws,
// and overflow wraps and makes the value unsigned.
TValue NumberValue(std::string_view s) {
  uint64_t base = 10;
  size_t i = 0;
  if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    i = 2;
  } else if (s.size() > 1 && s[0] == '0' && (s[1] == 'b' || s[1] == 'B')) {
    base = 2;
    i = 2;
  } else if (s[0] == '0') {
    base = 8;
  }
  const size_t digitsAt = i;
  uint64_t v = 0;
  bool overflow = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    uint64_t d = 0;
    if (IsDigit(c))
      d = static_cast<uint64_t>(c - '0');
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = static_cast<uint64_t>(c - 'a' + 10);
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = static_cast<uint64_t>(c - 'A' + 10);
    else
      break;
    if (d >= base) throw TBadExpression();  // 09, 0b2
    if (v > (UINT64_MAX - d) / base) overflow = true;
    v = v * base + d;
  }
  // "0x" or "0b" without digits is no number.
  if (i == digitsAt && base != 8) throw TBadExpression();
  // The suffix: u, l, ll in either order and case; anything else (a float) is no integer.
  std::string suffix;
  // OR-ing with 0x20 lowercases letters, so "1UL" gives suffix "ul"; "1.5" leaves ".5", which
  // matches no suffix and throws.
  for (; i < s.size(); ++i) suffix += static_cast<char>(s[i] | 0x20);
  static const std::initializer_list<const char*> kSuffixes = {"", "u", "l", "ul", "lu", "ll", "ull", "llu"};
  if (std::none_of(kSuffixes.begin(), kSuffixes.end(), [&](const char* k) { return suffix == k; }))
    throw TBadExpression();
  // A value above INT64_MAX is unsigned even without a u suffix, as with 0xFFFFFFFFFFFFFFFF.
  return TValue{v, overflow || suffix.find('u') != std::string::npos || v > static_cast<uint64_t>(INT64_MAX)};
}

TValue CharValue(std::string_view s) {
  const size_t open = s.find('\'');
  // Any prefix before the quote (L, u, U, u8) marks a wide constant.
  const bool wide = open > 0;
  std::string_view body = s.substr(open + 1);
  // A literal that Tokenize ran to the end of the text lacks its closing quote and fails here.
  if (body.empty() || body.back() != '\'') throw TBadExpression();
  body.remove_suffix(1);
  std::vector<uint64_t> chars;
  for (size_t i = 0; i < body.size();) {
    if (body[i] != '\\') {
      chars.push_back(static_cast<unsigned char>(body[i++]));
      continue;
    }
    ++i;
    if (i >= body.size()) throw TBadExpression();
    const char e = body[i++];
    uint64_t v = 0;
    // An octal escape takes at most three digits; a hex escape takes every hex digit that follows,
    // wrapping on overflow.
    if (e >= '0' && e <= '7') {
      v = static_cast<uint64_t>(e - '0');
      for (int k = 0; k < 2 && i < body.size() && body[i] >= '0' && body[i] <= '7'; ++k)
        v = v * 8 + static_cast<uint64_t>(body[i++] - '0');
    } else if (e == 'x') {
      for (; i < body.size() && std::isxdigit(static_cast<unsigned char>(body[i])); ++i)
        v = v * 16 + static_cast<uint64_t>(IsDigit(body[i]) ? body[i] - '0' : (body[i] | 0x20) - 'a' + 10);
    } else {
      static const std::string_view kFrom = "ntrabfv\\'\"?e", kTo = "\n\t\r\a\b\f\v\\'\"?\x1b";
      const size_t k = kFrom.find(e);
      // An unknown escape stands for its own character, so '\q' is 'q'.
      v = static_cast<unsigned char>(k == std::string_view::npos ? e : kTo[k]);
    }
    chars.push_back(v);
  }
  if (chars.empty()) throw TBadExpression();
  // A wide constant takes its last character as a signed 32-bit value.
  if (wide) return Signed(static_cast<int32_t>(static_cast<uint32_t>(chars.back())));
  // A single plain character is a signed char, so '\xff' gives -1.
  if (chars.size() == 1) return Signed(static_cast<int8_t>(static_cast<uint8_t>(chars[0])));
  uint32_t v = 0;  // a character constant of several characters, as GNU cpp takes it: an int
  // Each character's low byte is shifted in, so 'ab' gives 0x6162 = 24930.
  for (uint64_t c : chars) v = (v << 8) | static_cast<uint8_t>(c);
  return Signed(static_cast<int32_t>(v));
}

// The expression of an #if, macros already replaced; a name left over counts 0. eval is false
// in a branch that is not taken ("0 && 1/0" is fine).
class TEvaluator {
 public:
  // Holds the tokens by reference, so the vector must outlive Run.
  explicit TEvaluator(const std::vector<TToken>& tokens) : t_(tokens) {}

  // Each precedence level has its own method, from the comma operator down to primaries. The whole
  // token list must be consumed, and an empty expression fails.
  TValue Run() {
    if (t_.empty()) throw TBadExpression();
    const TValue v = Comma(true);
    if (i_ != t_.size()) throw TBadExpression();
    return v;
  }

 private:
  bool Accept(std::string_view p) {
    if (i_ < t_.size() && IsPunct(t_[i_], p)) {
      ++i_;
      return true;
    }
    return false;
  }
  void Expect(std::string_view p) {
    if (!Accept(p)) throw TBadExpression();
  }

  // The result is unsigned when either operand is, as under the usual arithmetic conversions.
  static TValue Common(TValue a, TValue b, uint64_t v) { return TValue{v, a.Unsigned || b.Unsigned}; }

  TValue Comma(bool eval) {
    TValue v = Conditional(eval);
    while (Accept(",")) v = Conditional(eval);
    return v;
  }
  TValue Conditional(bool eval) {
    const TValue c = Or(eval);
    if (!Accept("?")) return c;
    // The middle operand may hold a comma and the last is another conditional. The result type is
    // common to both branches, so "1 ? -1 : 0u" yields unsigned UINT64_MAX.
    const TValue a = Comma(eval && c.True());
    Expect(":");
    const TValue b = Conditional(eval && !c.True());
    return Common(a, b, c.True() ? a.V : b.V);
  }
  TValue Or(bool eval) {
    TValue v = And(eval);
    while (Accept("||")) {
      // The right side is parsed with eval off when the left is already true; the value is signed
      // 0 or 1.
      const TValue r = And(eval && !v.True());
      v = Signed(v.True() || r.True());
    }
    return v;
  }
  TValue And(bool eval) {
    TValue v = BitOr(eval);
    while (Accept("&&")) {
      const TValue r = BitOr(eval && v.True());
      v = Signed(v.True() && r.True());
    }
    return v;
  }
  TValue BitOr(bool eval) {
    TValue v = Xor(eval);
    while (Accept("|")) {
      const TValue r = Xor(eval);
      v = Common(v, r, v.V | r.V);
    }
    return v;
  }
  TValue Xor(bool eval) {
    TValue v = BitAnd(eval);
    while (Accept("^")) {
      const TValue r = BitAnd(eval);
      v = Common(v, r, v.V ^ r.V);
    }
    return v;
  }
  TValue BitAnd(bool eval) {
    TValue v = Equality(eval);
    while (Accept("&")) {
      const TValue r = Equality(eval);
      v = Common(v, r, v.V & r.V);
    }
    return v;
  }
  TValue Equality(bool eval) {
    TValue v = Relation(eval);
    for (;;) {
      if (Accept("==")) {
        const TValue r = Relation(eval);
        // Comparing bit patterns gives the converted comparison, so -1 == 0xFFFFFFFFFFFFFFFF
        // holds.
        v = Signed(v.V == r.V);
      } else if (Accept("!=")) {
        const TValue r = Relation(eval);
        v = Signed(v.V != r.V);
      } else {
        return v;
      }
    }
  }
  TValue Relation(bool eval) {
    TValue v = Shift(eval);
    for (;;) {
      // The codes are 0 for <=, 1 for >=, 2 for < and 3 for >.
      int op = Accept("<=") ? 0 : Accept(">=") ? 1 : Accept("<") ? 2 : Accept(">") ? 3 : -1;
      if (op < 0) return v;
      const TValue r = Shift(eval);
      const bool u = v.Unsigned || r.Unsigned;
      // Signedness decides: -1 < 0 is true, but -1 < 0u is false because -1 becomes UINT64_MAX.
      const bool less = u ? v.V < r.V : v.S() < r.S();
      const bool equal = v.V == r.V;
      v = Signed(op == 0 ? less || equal : op == 1 ? !less : op == 2 ? less : !less && !equal);
    }
  }
  static TValue Shifted(TValue a, TValue n, bool left) {
    // A negative signed count reverses the direction, so 1 << -2 is computed as 1 >> 2, which is
    // 0.
    if (!n.Unsigned && n.S() < 0) {
      left = !left;
      n = TValue{static_cast<uint64_t>(0) - n.V, true};
    }
    const uint64_t by = n.V;
    // The count's signedness never affects the result type. Counts of 64 or more give 0, or -1 for
    // a negative signed value shifted right.
    if (left) return TValue{by >= 64 ? 0 : a.V << by, a.Unsigned};
    if (a.Unsigned) return TValue{by >= 64 ? 0 : a.V >> by, true};
    return Signed(by >= 64 ? (a.S() < 0 ? -1 : 0) : a.S() >> by);
  }
  TValue Shift(bool eval) {
    TValue v = Additive(eval);
    for (;;) {
      if (Accept("<<"))
        v = Shifted(v, Additive(eval), true);
      else if (Accept(">>"))
        v = Shifted(v, Additive(eval), false);
      else
        return v;
    }
  }
  TValue Additive(bool eval) {
    TValue v = Multiplicative(eval);
    for (;;) {
      if (Accept("+")) {
        const TValue r = Multiplicative(eval);
        v = Common(v, r, v.V + r.V);
      } else if (Accept("-")) {
        const TValue r = Multiplicative(eval);
        v = Common(v, r, v.V - r.V);
      } else {
        return v;
      }
    }
  }
  TValue Multiplicative(bool eval) {
    TValue v = Unary(eval);
    for (;;) {
      const int op = Accept("*") ? 0 : Accept("/") ? 1 : Accept("%") ? 2 : -1;
      if (op < 0) return v;
      const TValue r = Unary(eval);
      const bool u = v.Unsigned || r.Unsigned;
      if (op == 0) {
        // The product wraps on 64 bits.
        v = Common(v, r, v.V * r.V);
      } else if (r.V == 0) {
        // GNU cpp reports the division by zero and goes on with the left operand.
        v = TValue{eval ? v.V : 0, u};
      } else if (u) {
        v = TValue{op == 1 ? v.V / r.V : v.V % r.V, true};
      } else if (r.S() == -1) {
        v = Signed(op == 1 ? static_cast<int64_t>(static_cast<uint64_t>(0) - v.V) : 0);
      } else {
        v = Signed(op == 1 ? v.S() / r.S() : v.S() % r.S());
      }
    }
  }
  TValue Unary(bool eval) {
    if (Accept("+")) return Unary(eval);
    if (Accept("-")) {
      const TValue v = Unary(eval);
      // Negation wraps on the bits and keeps signedness, so -1u is UINT64_MAX and still unsigned.
      return TValue{static_cast<uint64_t>(0) - v.V, v.Unsigned};
    }
    if (Accept("~")) {
      const TValue v = Unary(eval);
      return TValue{~v.V, v.Unsigned};
    }
    if (Accept("!")) return Signed(!Unary(eval).True());
    return Primary(eval);
  }
  // Strings and any punctuation other than "(" fail here.
  TValue Primary(bool eval) {
    if (Accept("(")) {
      const TValue v = Comma(eval);
      Expect(")");
      return v;
    }
    if (i_ >= t_.size()) throw TBadExpression();
    const TToken& t = t_[i_++];
    switch (t.Kind) {
      case TTok::Number:
        return NumberValue(t.Text);
      case TTok::Char:
        return CharValue(t.Text);
      case TTok::Name:
        return Signed(0);  // an unknown name, as in C
      default:
        throw TBadExpression();
    }
  }

  const std::vector<TToken>& t_;
  size_t i_ = 0;
};

}  // namespace

// True only when "(" is the very first character and the list parses: "(a, b) a+b" is true, while
// " (a)" and "(1)" are false.
bool HasParameterList(std::string_view text) {
  std::vector<std::string> params;
  bool variadic = false;
  size_t body = 0;
  return !text.empty() && text[0] == '(' && ParseParams(text, params, variadic, body);
}

bool ConditionHolds(std::string_view expression, const TMacroLookup& macros) {
  try {
    // The vector returned by Expand lives until the end of this full expression, which keeps the
    // evaluator's reference valid.
    return TEvaluator(TExpander(macros, true).Expand(Tokenize(expression))).Run().True();
  } catch (const TBadExpression&) {
    return false;
  }
}

// Expands without special handling for defined. A quoted first token gives the name without its
// quotes, with escapes kept as written, and false. A "<" gives the tokens up to ">" joined, with
// one space where a blank stood, and true. Any later tokens are ignored.
std::optional<TIncludeName> ExpandedIncludeName(std::string_view text, const TMacroLookup& macros) {
  std::vector<TToken> tokens;
  try {
    tokens = TExpander(macros, false).Expand(Tokenize(text));
  } catch (const TBadExpression&) {
    return std::nullopt;
  }
  if (tokens.empty()) return std::nullopt;
  if (tokens[0].Kind == TTok::String && tokens[0].Text.size() >= 2 && tokens[0].Text[0] == '"')
    return TIncludeName{tokens[0].Text.substr(1, tokens[0].Text.size() - 2), false};
  // A prefixed string such as L"x" also ends here, because its text does not start with a quote.
  if (!IsPunct(tokens[0], "<")) return std::nullopt;
  std::string name;
  for (size_t i = 1; i < tokens.size(); ++i) {
    if (IsPunct(tokens[i], ">")) return TIncludeName{name, true};
    if (i > 1 && tokens[i].Space) name += ' ';
    name += tokens[i].Text;
  }
  // A "<" without a closing ">" gives no name.
  return std::nullopt;
}

}  // namespace ddf
