/*
 * Parses script text into a list of calls and runs that list over a clip. ParseScript makes a
 * short-lived Parser that reads left to right through one shared position and reports an error by
 * throwing with a column. ApplyScript feeds the clip each call returns to the next call.
 * FindArgument and SetArgument read and edit parsed calls; both go through ArgumentIndex, which
 * needs the function's parameter string, such as FunctionParams returns, to match positional
 * arguments.
 */
#include "cli/script.h"

#include "runtime/call_matching.h"
#include "runtime/environment.h"
#include "runtime/error.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <limits>
#include <type_traits>

namespace velmo {
namespace {

bool IsIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }

bool IsIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Recursive-descent parser over the script text; pos_ is the index of the
// next unread character.
class Parser {
 public:
  explicit Parser(const std::string& text) : text_(text) {}

  Script Parse() {
    Script script;
    SkipSpace();
    // Blank text gives a script without calls. After a '.' the loop goes straight to ParseCall
    // instead, so a trailing point, as in "A().", fails for want of a function name.
    if (AtEnd()) return script;
    for (;;) {
      script.calls.push_back(ParseCall());
      SkipSpace();
      if (AtEnd()) return script;
      if (Peek() != '.') Fail("expected '.' or the end of the script");
      ++pos_;
      SkipSpace();
    }
  }

 private:
  ScriptCall ParseCall() {
    ScriptCall call;
    if (AtEnd() || !IsIdentifierStart(Peek())) Fail("expected a function name");
    call.name = ParseIdentifier();
    SkipSpace();
    // Parentheses are optional: "A.B(1)" is a call of A without arguments, then one of B.
    if (AtEnd() || Peek() != '(') return call;
    ++pos_;
    SkipSpace();
    // An empty list is accepted only here. The loop below needs a value after each ',', so "A(1,)"
    // is refused.
    if (!AtEnd() && Peek() == ')') {
      ++pos_;
      return call;
    }
    for (;;) {
      call.args.push_back(ParseArgument());
      SkipSpace();
      if (AtEnd()) Fail("expected ')'");
      if (Peek() == ')') {
        ++pos_;
        return call;
      }
      if (Peek() != ',') Fail("expected ',' or ')'");
      ++pos_;
      SkipSpace();
    }
  }

  ScriptArgument ParseArgument() {
    ScriptArgument arg;
    // A leading word may be a parameter name or true/false, and only an '=' after it, with or
    // without spaces, tells which.
    if (!AtEnd() && IsIdentifierStart(Peek())) {
      const size_t start = pos_;
      const std::string word = ParseIdentifier();
      SkipSpace();
      if (!AtEnd() && Peek() == '=') {
        ++pos_;
        SkipSpace();
        arg.name = word;
        arg.value = ParseValue();
        return arg;
      }
      pos_ = start;  // not a name: let the value parser read (or refuse) the word
    }
    arg.value = ParseValue();
    return arg;
  }

  ScriptValue ParseValue() {
    if (AtEnd()) FailNoValue();
    const char c = Peek();
    if (c == '"') return ParseString();
    if (IsDigit(c) || c == '.' || c == '-' || c == '+') return ParseNumber();
    if (IsIdentifierStart(c)) {
      const size_t start = pos_;
      const std::string word = ParseIdentifier();
      if (SameName(word, "true")) return true;
      if (SameName(word, "false")) return false;
      // Back to the start of the word, so that the error gives its column and not the one after
      // it.
      pos_ = start;
    }
    FailNoValue();
  }

  ScriptValue ParseString() {
    const size_t start = pos_;
    // There are no escapes: the string ends at the next quote and so can't contain one, while
    // commas, points and line breaks are kept as they are.
    const size_t close = text_.find('"', pos_ + 1);
    if (close == std::string::npos) Fail("unterminated string", start);
    pos_ = close + 1;
    return text_.substr(start + 1, close - start - 1);
  }

  // [+-] (digits [. digits] | . digits) [(e|E) [+-] digits]; an integer when
  // it has neither a point nor an exponent.
  ScriptValue ParseNumber() {
    const size_t start = pos_;
    if (Peek() == '-' || Peek() == '+') ++pos_;
    const size_t intDigits = SkipDigits();
    bool integer = true;
    size_t fracDigits = 0;
    if (!AtEnd() && Peek() == '.') {
      integer = false;
      ++pos_;
      fracDigits = SkipDigits();
    }
    // Digits on one side of the point are enough, so "5." and ".5" pass, while "-" or "." alone
    // fails.
    if (intDigits + fracDigits == 0) Fail("expected a number", start);
    if (!AtEnd() && (Peek() == 'e' || Peek() == 'E')) {
      integer = false;
      ++pos_;
      if (!AtEnd() && (Peek() == '+' || Peek() == '-')) ++pos_;
      if (SkipDigits() == 0) Fail("expected the digits of an exponent");
    }
    // Refused here so that "12abc" or "1.2.3" is reported as a bad number rather than as a missing
    // ',' after a valid one.
    if (!AtEnd() && (IsIdentifierChar(Peek()) || Peek() == '.')) {
      Fail("unexpected '" + std::string(1, Peek()) + "' in a number");
    }
    const std::string written = text_.substr(start, pos_ - start);
    // from_chars takes a '-' but no '+'.
    const std::string number = written[0] == '+' ? written.substr(1) : written;
    const char* first = number.data();
    const char* last = number.data() + number.size();
    if (integer) {
      int value = 0;
      // The sign is part of the text converted, so -2147483648 is accepted though 2147483648 is
      // out of range.
      if (std::from_chars(first, last, value).ec != std::errc()) {
        Fail("integer " + written + " is out of range (" +
                 std::to_string(std::numeric_limits<int>::min()) + " to " +
                 std::to_string(std::numeric_limits<int>::max()) + ")",
             start);
      }
      return value;
    }
    float value = 0.0f;
    if (std::from_chars(first, last, value).ec != std::errc()) {
      Fail("decimal " + written + " is out of the range of a single-precision value", start);
    }
    return value;
  }

  std::string ParseIdentifier() {
    const size_t start = pos_;
    while (!AtEnd() && IsIdentifierChar(Peek())) ++pos_;
    return text_.substr(start, pos_ - start);
  }

  size_t SkipDigits() {
    const size_t start = pos_;
    while (!AtEnd() && IsDigit(Peek())) ++pos_;
    return pos_ - start;
  }

  void SkipSpace() {
    while (!AtEnd() && std::isspace(static_cast<unsigned char>(Peek()))) ++pos_;
  }

  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return text_[pos_]; }

  [[noreturn]] void FailNoValue() const {
    Fail("expected a value (a number, true, false or a \"string\")");
  }
  [[noreturn]] void Fail(const std::string& what) const { Fail(what, pos_); }
  // The column counts bytes from the start of the whole text; a line break doesn't restart it.
  [[noreturn]] void Fail(const std::string& what, size_t at) const {
    throw ScriptSyntaxError("script: column " + std::to_string(at + 1) + ": " + what);
  }

  // Refers to the caller's string, which must outlive the parser.
  const std::string& text_;
  size_t pos_ = 0;
};

AVSValue ToAVSValue(const ScriptValue& value) {
  return std::visit(
      [](const auto& v) -> AVSValue {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::string>) {
          // AVSValue keeps the pointer only. Both value and v are references, so it points into
          // the script's own string; a copy made here would leave it dangling on return.
          return AVSValue(v.c_str());
        } else {
          return AVSValue(v);
        }
      },
      value);
}

// Index in call.args of the argument filling parameter name, or -1.
int ArgumentIndex(const ScriptCall& call, const std::string& params, const std::string& name) {
  // Positional arguments follow the clip, which fills position 0.
  const int positionalIndex = ParameterPosition(params, name) - 1;
  // Counts unnamed arguments only, so a named one placed before them doesn't shift them. For "wn"
  // in "c[line]b[wn]f" the position is 2 and positionalIndex 1, so in (true, 3) the 3 at index 1
  // fills it. A name missing from params gives -2, which no positional argument matches.
  int positional = 0;
  for (size_t i = 0; i < call.args.size(); ++i) {
    const ScriptArgument& arg = call.args[i];
    const bool fills =
        arg.name.empty() ? positional++ == positionalIndex : SameName(arg.name, name);
    if (fills) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

std::string FunctionParams(const Environment& env, const std::string& name) {
  std::string params;
  // Runs on after a match, so that the last function of that name in the list wins.
  for (const FunctionInfo& function : env.Functions()) {
    if (SameName(function.name, name)) params = function.params;
  }
  return params;
}

Script ParseScript(const std::string& text) { return Parser(text).Parse(); }

PClip ApplyScript(const Script& script, Environment& env, const PClip& clip,
                  std::vector<PClip>* steps) {
  PClip result = clip;
  for (const ScriptCall& call : script.calls) {
    std::vector<Argument> args;
    // Unnamed and first, so the clip takes position 0, the one ArgumentIndex subtracts for.
    args.push_back({"", AVSValue(result)});
    for (const ScriptArgument& arg : call.args) args.push_back({arg.name, ToAVSValue(arg.value)});
    const AVSValue value = env.Invoke(call.name, args);
    if (!value.IsClip()) throw Error("script: " + call.name + " did not return a clip");
    result = value.AsClip();
    // If a later call throws, steps still holds the results of the calls before it.
    if (steps) steps->push_back(result);
  }
  return result;
}

// True for no steps at all, as an empty script leaves. An answer other than MT_NICE_FILTER from a
// single clip makes it false.
bool ServeManyThreads(const std::vector<PClip>& steps) {
  return std::all_of(steps.begin(), steps.end(), [](const PClip& step) {
    return step->SetCacheHints(CACHE_GET_MTMODE, 0) == MT_NICE_FILTER;
  });
}

// Unnamed parameters, such as the leading clip, can't match but still count.
int ParameterPosition(const std::string& params, const std::string& name) {
  const std::vector<Parameter> parameters = ParseParameters("", params);
  for (size_t i = 0; i < parameters.size(); ++i) {
    if (!parameters[i].name.empty() && SameName(parameters[i].name, name)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// The pointer leads into call.args, so appending through SetArgument may invalidate it.
const ScriptValue* FindArgument(const ScriptCall& call, const std::string& params,
                                const std::string& name) {
  const int index = ArgumentIndex(call, params, name);
  return index < 0 ? nullptr : &call.args[index].value;
}

void SetArgument(ScriptCall& call, const std::string& params, const std::string& name,
                 ScriptValue value) {
  const int index = ArgumentIndex(call, params, name);
  if (index >= 0) {
    call.args[index].value = std::move(value);
  } else {
    // Added by name, so it needs no particular place among the positional arguments. A name that
    // params lacks is appended too.
    call.args.push_back({name, std::move(value)});
  }
}

}  // namespace velmo
