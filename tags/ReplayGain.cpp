/*
 * Parses ReplayGain gain and peak texts and rewrites them after the audio's level was scaled.
 * AdjustReplayGain converts the level factor to decibels once, then passes each of the four fields
 * through one lambda. Either every value of a field is rewritten, or, when the factor is unknown
 * or a value cannot be read, the whole field is removed and a problem is reported. A single note
 * follows only if at least one field was rewritten.
 */
#include "tags/ReplayGain.h"

#include <charconv>
#include <cmath>

namespace tavora::tags {

namespace {

constexpr const char* kGains[] = {"REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_ALBUM_GAIN"};
constexpr const char* kPeaks[] = {"REPLAYGAIN_TRACK_PEAK", "REPLAYGAIN_ALBUM_PEAK"};

std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// A number in the C locale's form, and what follows it.
std::optional<double> Number(std::string_view text, std::string_view& rest) {
    // from_chars does not accept a leading '+', so it is skipped here and "+1.2" parses as 1.2.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Infinity and NaN, which from_chars can parse, are refused.
    if (error != std::errc() || !std::isfinite(value))
        return std::nullopt;
    rest = text.substr(size_t(end - text.data()));
    return value;
}

std::string Fixed(double value, int digits, bool sign) {
    char text[64];
    char* start = text;
    if (sign && value >= 0)
        *start++ = '+';
    const auto end =
        std::to_chars(start, text + sizeof text, value, std::chars_format::fixed, digits).ptr;
    return std::string(text, end);
}

} // namespace

std::optional<double> ParseGainDb(std::string_view text) {
    std::string_view rest;
    const auto value = Number(Trim(text), rest);
    rest = Trim(rest);
    // Only these four spellings of the unit may follow the number, with optional spaces between,
    // so "-6.5dB" and "-6.5 dB" both parse.
    if (!value || !(rest.empty() || rest == "dB" || rest == "db" || rest == "DB" || rest == "Db"))
        return std::nullopt;
    return value;
}

std::optional<double> ParsePeak(std::string_view text) {
    std::string_view rest;
    const auto value = Number(Trim(text), rest);
    // Unlike a gain, a peak takes no unit or other trailing text, and a negative peak is refused.
    if (!value || !Trim(rest).empty() || *value < 0)
        return std::nullopt;
    return value;
}

void AdjustReplayGain(SourceFields& fields, LevelChange level, TagCopyReport& report) {
    // A known factor of exactly 1 leaves the fields as written, while an unknown factor still goes
    // on to remove them.
    if (level.Known() && level.factor == 1.0)
        return;
    // Converts the linear factor to decibels: a factor of 0.5 gives about -6.02 dB.
    const double changeDb = level.Known() ? 20.0 * std::log10(level.factor) : 0.0;
    bool adjusted = false;
    auto adjust = [&](const char* name, bool gain) {
        std::vector<std::string>* values = fields.Find(name);
        if (!values)
            return;
        if (!level.Known()) {
            report.AddProblem("the field " + std::string(name),
                              "mixing the channels changed the level by an amount that depends "
                              "on the audio, so the value would be wrong");
            fields.Remove(name);
            return;
        }
        for (std::string& value : *values) {
            const auto parsed = gain ? ParseGainDb(value) : ParsePeak(value);
            if (!parsed) {
                std::string reason = "\"";
                // At most 40 bytes of the bad value are quoted in the reason.
                reason.append(value, 0, 40)
                    .append("\" is no ReplayGain value that can follow the changed level");
                report.AddProblem("the field " + std::string(name), std::move(reason));
                // One unreadable value drops the whole field, including any values already
                // rewritten in this loop.
                fields.Remove(name);
                return;
            }
            // With a factor of 0.5, a gain of -6.50 becomes "-0.48 dB" (-6.50 minus -6.02), and a
            // peak of 0.988 becomes "0.494000".
            value = gain ? Fixed(*parsed - changeDb, 2, true) + " dB"
                         : Fixed(*parsed * level.factor, 6, false);
        }
        adjusted = true;
    };
    for (const char* name : kGains)
        adjust(name, true);
    for (const char* name : kPeaks)
        adjust(name, false);
    // The note prints the absolute change with a word for its direction, so -6.02 dB reads "6.02
    // dB quieter".
    if (adjusted)
        report.AddNote("Adjusted ReplayGain to the channel mix, which made the audio " +
                       Fixed(std::fabs(changeDb), 2, false) + " dB " +
                       (changeDb < 0 ? "quieter" : "louder") + ".");
}

} // namespace tavora::tags
