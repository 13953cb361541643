// The trace as the unit tests read it: one line an event, "ms word fields". Every test
// reads it through these few functions rather than splitting lines of its own.
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// One line of the trace: its time stamp and the event after it.
struct TraceLine {
  std::uint64_t ms;
  std::string event;  // "text 10 20 15 8x8 2 \"...\"", "sound 1000", "nosound" ...
};

// Every line of a trace, in order (a line that does not start with a time stamp is none).
inline std::vector<TraceLine> trace_lines(const std::string& trace) {
  std::vector<TraceLine> out;
  std::size_t at = 0;
  while (at < trace.size()) {
    std::size_t end = trace.find('\n', at);
    if (end == std::string::npos) end = trace.size();
    const std::string_view line(trace.data() + at, end - at);
    const auto sp = line.find(' ');
    if (sp != 0 && sp != std::string_view::npos &&
        line.substr(0, sp).find_first_not_of("0123456789") == std::string_view::npos)
      out.push_back(
          {std::stoull(std::string(line.substr(0, sp))), std::string(line.substr(sp + 1))});
    at = end + 1;
  }
  return out;
}

// Whether an event is one of the word given: the word alone, or the word and its fields.
inline bool is_event(std::string_view event, std::string_view word) {
  return event.starts_with(word) && (event.size() == word.size() || event[word.size()] == ' ');
}

// The lines whose event is one of words (every line when there are none).
inline std::vector<TraceLine> timed_events(const std::string& trace,
                                           std::initializer_list<std::string_view> words = {}) {
  std::vector<TraceLine> out;
  for (auto& l : trace_lines(trace)) {
    bool wanted = words.size() == 0;
    for (auto w : words) wanted = wanted || is_event(l.event, w);
    if (wanted) out.push_back(std::move(l));
  }
  return out;
}

// The same events without their time stamps.
inline std::vector<std::string> events(const std::string& trace,
                                       std::initializer_list<std::string_view> words = {}) {
  std::vector<std::string> out;
  for (auto& l : timed_events(trace, words)) out.push_back(std::move(l.event));
  return out;
}
inline std::vector<std::string> events(const std::string& trace, std::string_view word) {
  return events(trace, {word});
}

// The time stamp of the first line whose event is the one given; -1 when there is none.
inline long time_of(const std::string& trace, std::string_view event) {
  for (const auto& l : trace_lines(trace))
    if (l.event == event) return static_cast<long>(l.ms);
  return -1;
}

// A text event of the trace: where, in which colour, and its bytes as the trace quotes them.
struct TracedText {
  int x, y, colour;
  std::string s;
};

inline std::vector<TracedText> traced_texts(const std::string& trace) {
  std::vector<TracedText> out;
  for (const auto& e : events(trace, "text")) {
    TracedText t{};
    const auto quote = e.find('"');
    if (std::sscanf(e.c_str(), "text %d %d %d", &t.x, &t.y, &t.colour) != 3 ||
        quote == std::string::npos)
      continue;
    t.s = e.substr(quote + 1, e.size() - quote - 2);
    out.push_back(t);
  }
  return out;
}
