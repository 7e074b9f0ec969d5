#pragma once
// Putting texts from a dialogue into the generated formats. Dialogue files come from other
// people, so a text written into DDF or into a script may hold anything; each routine here keeps
// a text within its slot for one target format, and every writer of that format uses it. A text
// without the format's special characters comes out unchanged.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ddf/DLGDefScanner.h"

namespace ddf {

// The text between the double quotes of a DDF string, in either dialect, so that the string
// reads back as exactly this text: a quote becomes backslash and quote, a backslash two
// backslashes, a CR LF backslash and n; a lone LF stays (strings may hold it). A text that ends
// in a backslash gets one more quote, since a quote after a run of backslashes does not close the
// string; the closing quote that follows it then does. Raises platform::TextError, naming what,
// for a character that no DDF string can carry: a lone CR, a 0 byte or a Ctrl-Z.
std::string EscapeDdfString(std::string_view text, std::string_view what);

// A name written where the DDF grammar of lexis reads an identifier, and that the script takes as
// its name too: every character but the ASCII letters, digits and '_' becomes '_'
// (ScriptIdentifier). Raises platform::TextError, naming what and the name, when no
// identifier can be made of it: an empty name, one that starts with a digit, or a keyword.
std::string DdfIdentifier(std::string_view name, std::string_view what, const TDdfLexis& lexis = DdfLexis);
// The same where the grammar of the current dialect reads a name: a name that it would read as
// one of its keywords (a node Player) is written "$" and the name, which it reads as that name.
// Another lexis has no such form (DdfIdentifier).
std::string DdfName(std::string_view name, std::string_view what, const TDdfLexis& lexis = DdfLexis);
// The name that the grammar reads where DdfName wrote written: the name without its "$".
inline std::string_view DdfNameRead(std::string_view written) {
  return !written.empty() && written[0] == '$' ? written.substr(1) : written;
}
// Whether the DDF grammar of lexis reads name, made only of ASCII letters, digits and '_', as an
// identifier: not empty, no digit first, no keyword.
bool IsDdfIdentifier(std::string_view name, const TDdfLexis& lexis = DdfLexis);

// A "${name}" of the editor's speech that starts at position at: the name, the blanks before and
// after it, and the position after its "}"; nullopt when no "${" starts there or no "}" closes it.
struct TTextVariable {
  std::string_view Lead, Name, Trail;
  size_t End;
};
std::optional<TTextVariable> TextVariableAt(std::string_view text, size_t at);

// Speech of the editor between the quotes of a DDF string: "${name}" closes the text, joins the
// script variable name (an identifier) and reopens the text; with playerName "<PC>" does the same
// with the player's name, dude_name; with joinPipes a "|" joins two texts. Everything else is
// text, escaped as EscapeDdfString does; a "${" without its "}", and a "}" without its "${", are
// text as well. Blanks around a variable's name stay as written. With strings, it receives the
// number of DDF strings that the result makes between an opening and a closing quote: each join
// closes one and opens another.
// With items, it also receives the pieces that the DDF grammar reads there, in order: each string
// with its text (escapes resolved, so the text as it stood) and each joined name, with where its
// token begins counted in the written form, the opening quote before the result included (the
// first string begins at 0).
struct TDdfSpeechItem {
  bool IsName = false;
  std::string Text;  // a string's text, or the name as the grammar reads it (without "$")
  size_t Pos = 0;
};
std::string EscapeDdfSpeech(std::string_view text, bool joinPipes, bool playerName, std::string_view what,
                            const TDdfLexis& lexis = DdfLexis, int32_t* strings = nullptr,
                            std::vector<TDdfSpeechItem>* items = nullptr);

// Script code written as a DDF condition, outside quotes (a condition of a player option or of a
// start entry): it must read as condition terms and nothing else, so that no code ends its
// condition and goes on as DDF text. Returns code unchanged when every token of it is an
// identifier, number, string, parenthesis, comma, comparison, AND, OR, "+", "-" or a character
// that begins no token (which the compile reports), with only white space between them; a name
// that DDF reads as a keyword (but AND and OR) is written "$" and the name. Raises
// platform::TextError, naming what, for anything else (another symbol, a comment, a string left
// open).
std::string DdfConditionCode(std::string_view code, std::string_view what);
// The same, with the DDF tokens of the result as the grammar reads them where it stands: their
// numbers and places in the result (a name written "$" and the name reads as tkHexLiteral), so
// that a reader of the written condition need not scan it again.
struct TDdfCodeToken {
  int32_t Sym = 0;
  size_t Pos = 0, Len = 0;
};
std::string DdfConditionCode(std::string_view code, std::string_view what, std::vector<TDdfCodeToken>& tokens);

// Why the DDF grammar cannot read code as the term of a condition, between the parentheses that
// the writer puts around it; empty when it can. A term is a name, optionally with arguments in
// parentheses (names, integers or strings, separated by commas), optionally followed by a
// comparison (==, !=, <, >, >=, <=) with a name, an integer or a string. Standing between
// parentheses, code may also close its term and join more terms with AND or OR. The fault names
// the token that stands where something else must, in words for a dialogue's author. Code that
// DdfConditionCode refuses is left to it: empty.
std::string DdfConditionTermFault(std::string_view code);
// A float as the script language and the DDF scanner read one: plain decimal with a point and
// at least one digit on each side, never in exponent form, with up to 15 significant digits
// (123456789012346000.0, 0.0000001, 5.0). A value that is not finite gives the general form.
std::string PlainFloatText(double value);
// Whether the script, which holds floats in 32 bits, can hold the value: finite and at most
// FLT_MAX in size (smaller values round, as any float does).
bool FitsScriptFloat(double value);

// Text inside a DDF block comment: a "*/" in it would end the comment early and is written "* /".
std::string EscapeDdfComment(std::string_view text);

// The text between the double quotes of a script string, so that the script compiler reads
// exactly this text and the string ends at its own closing quote: a quote becomes backslash and
// quote, a backslash two backslashes, and every line break (CR LF, a lone CR or a lone LF)
// backslash and n, since a string cannot span lines.
std::string EscapeSslString(std::string_view text);

// Text inside a script block comment: no "*/" may end it early, not even one that a backslash at
// a line end would join across the break ("*" followed by "/" or "\" gets a blank after it).
std::string EscapeSslBlockComment(std::string_view text);

// Text of a script "//" comment: every line break in it (CR LF, a lone CR or a lone LF) becomes
// CR LF and "//", so that every line stays a comment; a backslash before a line break or at
// the end gets a blank after it, so that it cannot join the next line to the comment.
std::string EscapeSslLineComment(std::string_view text);

// Text of a "# " comment line of the message file. The game's loader knows no comment lines: it
// skips to the next "{" and reads a field up to the first "}", and a "}" outside a field makes it
// drop the whole file. So a "{" becomes "(" and a "}" becomes ")", and every line break becomes
// CR LF and "# ".
std::string EscapeMsgComment(std::string_view text);

// The longest message text the game's loader takes: its text buffer holds 1,024 bytes with the
// closing 0. A longer text, like a "}" in one, makes it drop the whole file.
constexpr size_t kMaxMsgTextLength = 1023;

// Whether the message file can carry the text: it holds no "}" (it would end the text early; the
// loader has no escape), no 0 byte (the game reads the text as a C string) and no Ctrl-Z (which
// ends a file read in text mode on Windows), and is at most kMaxMsgTextLength long. Line feeds
// are not counted, since the loader drops them. A TAB and the other control bytes are stored as
// they come, as in the game's own message files.
bool MsgTextFits(std::string_view text);
// Raises platform::TextError, naming what and the text, for a text that does not fit.
void CheckMsgText(std::string_view text, std::string_view what);

}  // namespace ddf
