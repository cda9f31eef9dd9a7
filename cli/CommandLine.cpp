/*
 * Turns the arguments of one tavora-convert run into CliOptions and then lays those options over
 * EncoderSettings. ParseCommandLine lets QCommandLineParser split the arguments and reads the
 * flags straight from it. It hands the last value of each valued option to SetOption, which checks
 * the value against the settings' tables and stores the table index rather than the number.
 * ApplyOptions runs afterwards and changes only the settings whose options were given. UsageText
 * builds its value lists from the same tables that SetOption searches.
 */
#include "cli/CommandLine.h"

#include <QCommandLineParser>
#include <QStringList>

#include <charconv>
#include <filesystem>

namespace tavora::cli {

namespace {

// Upper bound for --jobs; SetOption refuses anything above it and anything below 1.
constexpr long kMostJobs = 256;

// Accepts only a whole decimal number that fills the text. "128" gives 128, while "128k", " 128",
// "+128" and an out-of-range value give nothing. A leading minus passes, so callers check the sign
// themselves.
std::optional<long> ParseNumber(const std::string& text) {
    long value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty())
        return std::nullopt;
    return value;
}

// Finds the position of the first entry equal to value, which is the index the settings store.
// Entries are compared as long, whatever the table's element type.
template <typename Table> std::optional<int16_t> IndexOf(const Table& table, long value) {
    for (size_t i = 0; i < table.size(); ++i)
        if (static_cast<long>(table[i]) == value)
            return static_cast<int16_t>(i);
    return std::nullopt;
}

// Joins the entries from position from onwards with ", " for error messages and the usage text.
// The frequency list starts at 1 because index 0 stands for the automatic rate.
std::string List(const auto& table, size_t from) {
    std::string text;
    for (size_t i = from; i < table.size(); ++i)
        text += (text.empty() ? "" : ", ") + std::to_string(table[i]);
    return text;
}

// Applies one option's value; returns an error text, empty when accepted.
std::string SetOption(CliOptions& o, const std::string& name, const std::string& value) {
    if (name == "--output") {
        if (value.empty())
            return "--output needs a folder";
        o.outputFolder = value;
        return "";
    }
    if (name == "--bitrate") {
        // A bit rate is looked up, not range-checked. "128" is kept only if 128 is in
        // kBitrateTable, and then its position, not 128, is stored.
        const auto kbps = ParseNumber(value);
        const auto index = kbps ? IndexOf(kBitrateTable, *kbps) : std::nullopt;
        if (!index)
            return "invalid bit rate '" + value + "' (kbit/s: " + List(kBitrateTable, 0) + ")";
        o.bitrateIndex = index;
        return "";
    }
    if (name == "--rate") {
        // The word auto sets index 0 directly. The number 0 is refused before the table is
        // searched.
        if (value == "auto") {
            o.frequencyIndex = 0;
            return "";
        }
        const auto hz = ParseNumber(value);
        const auto index = hz && *hz != 0 ? IndexOf(kFrequencyTable, *hz) : std::nullopt;
        if (!index)
            return "invalid rate '" + value + "' (auto or Hz: " + List(kFrequencyTable, 1) + ")";
        o.frequencyIndex = index;
        return "";
    }
    if (name == "--channels") {
        // Channel modes are words only. Anything else is an error, including a different case such
        // as "Mono".
        if (value == "auto")
            o.channelMode = CHANNELS_AUTOMATIC;
        else if (value == "mono")
            o.channelMode = CHANNELS_MONO;
        else if (value == "stereo")
            o.channelMode = CHANNELS_STEREO;
        else
            return "invalid channels '" + value + "' (auto, mono or stereo)";
        return "";
    }
    if (name == "--jobs") {
        const auto count = ParseNumber(value);
        // The range check comes before the cast, so a negative or huge count never wraps into an
        // unsigned value.
        if (!count || *count < 1 || *count > kMostJobs)
            return "invalid number of jobs '" + value + "' (1 to " + std::to_string(kMostJobs) +
                   ")";
        o.jobs = static_cast<unsigned>(*count);
        return "";
    }
    // Reached only if a name in ParseCommandLine's list of valued options has no branch above.
    return "unknown option '" + name + "'";
}

} // namespace

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    ParseResult result;
    CliOptions& o = result.options;
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    // UsageText writes the help by hand, so these options carry no descriptions; the third
    // argument only names the value.
    const QCommandLineOption output({"o", "output"}, "", "DIR");
    const QCommandLineOption bitrate({"b", "bitrate"}, "", "KBPS");
    const QCommandLineOption rate({"r", "rate"}, "", "HZ");
    const QCommandLineOption channels({"c", "channels"}, "", "MODE");
    const QCommandLineOption jobs({"j", "jobs"}, "", "N");
    const QCommandLineOption help(QStringList{"h", "help"});
    const QCommandLineOption version("version");
    const QCommandLineOption noTags("no-tags");
    const QCommandLineOption fullRange("full-range");
    const QCommandLineOption noVerify("no-verify");
    const QCommandLineOption stopOnError("stop-on-error");
    const QCommandLineOption skipExisting("skip-existing");
    const QCommandLineOption keepFolders("keep-folders");
    parser.addOptions({output, bitrate, rate, channels, jobs, help, version, noTags, fullRange,
                       noVerify, stopOnError, skipExisting, keepFolders});

    // The parser takes the program name first. Each byte goes in as one
    // character and comes back as that byte: a file name need not be UTF-8,
    // and it must reach the file system as it was given.
    const auto bytes = [](const QString& text) { return text.toLatin1().toStdString(); };
    QStringList arguments{QStringLiteral("tavora-convert")};
    for (const std::string& arg : args)
        arguments << QString::fromLatin1(arg.data(), static_cast<qsizetype>(arg.size()));
    // Unknown options and a valued option without its value fail here, before any value is
    // checked. The parser's error text is returned as bytes, like every other text.
    if (!parser.parse(arguments)) {
        result.error = bytes(parser.errorText());
        return result;
    }
    o.help = parser.isSet(help);
    o.version = parser.isSet(version);
    o.copyTags = !parser.isSet(noTags);
    // The flag only sets sound when present, so without it sound stays unset and the settings' own
    // sound remains in force.
    if (parser.isSet(fullRange))
        o.sound = kSoundFullRange;
    o.verify = !parser.isSet(noVerify);
    o.stopOnError = parser.isSet(stopOnError);
    o.skipExisting = parser.isSet(skipExisting);
    o.keepFolders = parser.isSet(keepFolders);
    // Valued options are checked in this fixed order, not in command-line order. With both a bad
    // --bitrate and a bad --jobs, the bit-rate error is the one reported.
    const std::pair<const QCommandLineOption*, const char*> valued[] = {{&output, "--output"},
                                                                        {&bitrate, "--bitrate"},
                                                                        {&rate, "--rate"},
                                                                        {&channels, "--channels"},
                                                                        {&jobs, "--jobs"}};
    for (const auto& [option, name] : valued) {
        // The last of repeated options wins, as on most command lines.
        const QStringList values = parser.values(*option);
        if (values.isEmpty())
            continue;
        // The first rejected value ends parsing. Options already stored stay in result.options,
        // but ok stays false.
        if (std::string error = SetOption(o, name, bytes(values.last())); !error.empty()) {
            result.error = error;
            return result;
        }
    }
    for (const QString& file : parser.positionalArguments())
        o.files.push_back(bytes(file));
    // --help or --version alone is a complete request; anything else needs at least one file or
    // folder.
    if (o.files.empty() && !o.help && !o.version) {
        result.error = "no files given";
        return result;
    }
    result.ok = true;
    return result;
}

// Only options that were given change settings. jobs, copyTags, stopOnError, help and version are
// not read here.
void ApplyOptions(const CliOptions& options, EncoderSettings& settings) {
    if (options.outputFolder) {
        std::error_code ec;
        // The folder is made absolute and normalised, so "./out/../mp3" given from /home/u becomes
        // "/home/u/mp3". If absolute reports an error, the text is kept as given.
        std::string folder =
            std::filesystem::absolute(*options.outputFolder, ec).lexically_normal().string();
        if (ec)
            folder = *options.outputFolder;
        // folder is never empty here, because --output refuses an empty value and both branches
        // keep a non-empty text. A slash is added only when missing, so "/home/u/mp3" gains one
        // and "/home/u/mp3/" keeps its single one.
        if (folder.back() != '/')
            folder += '/';
        settings.outputFolder = folder;
    }
    if (options.bitrateIndex)
        settings.bitrateIndex = *options.bitrateIndex;
    if (options.frequencyIndex)
        settings.frequencyIndex = *options.frequencyIndex;
    if (options.channelMode)
        settings.channelMode = *options.channelMode;
    if (options.sound)
        settings.sound = *options.sound;
    // verify is only ever switched off here, never on; without --no-verify the settings keep their
    // own value.
    if (!options.verify)
        settings.verify = 0;
    if (options.skipExisting)
        settings.existing = kExistingSkip;
    if (options.keepFolders)
        settings.keepFolders = 1;
}

// The bit-rate and rate lists come from the same tables SetOption searches, so the help shows
// exactly the accepted numbers. Rate entry 0, the automatic one, is spelled auto.
std::string UsageText(const std::string& program) {
    return "Usage: " + program +
           " [-o DIR] [-b KBPS] [-r auto|HZ] [-c auto|mono|stereo] [-j N] [--full-range]\n"
           "       [--no-tags] [--no-verify] [--stop-on-error] [--skip-existing] [--keep-folders]\n"
           "       FILE|FOLDER...\n"
           "Converts Ogg Vorbis files into constant-bit-rate MP3 files. A folder stands for the\n"
           "Ogg files in it and in its subfolders (hidden ones left out).\n"
           "\n"
           "  -o, --output DIR       folder for the MP3 files\n"
           "  -b, --bitrate KBPS     " +
           List(kBitrateTable, 0) +
           "\n"
           "  -r, --rate auto|HZ     " +
           List(kFrequencyTable, 1) +
           "\n"
           "  -c, --channels auto|mono|stereo\n"
           "  -j, --jobs N           files converted at once (default: one per online CPU)\n"
           "      --full-range       keep the whole band and every bit of the samples, for music,\n"
           "                         instead of the voice band (100 Hz to 7 kHz, 10-bit samples)\n"
           "      --no-tags          leave out the tags and pictures of the sources\n"
           "      --no-verify        do not check each MP3 by decoding it\n"
           "      --stop-on-error    end the run at the first file that fails (by default the\n"
           "                         next file follows)\n"
           "      --skip-existing    skip a file whose MP3 is already there and complete (one\n"
           "                         cut short or not ours is kept; the new MP3 gets a number)\n"
           "      --keep-folders     keep the folders of the folders named below DIR\n"
           "  -h, --help             show this text\n"
           "      --version          show the version\n"
           "\n"
           "Defaults come from Config.ini in the Tavora data folder; options change this run "
           "only.\n"
           "Unusable files are named on stderr and skipped, as the file list skips them.\n"
           "A file that fails is reported on stderr and the next one follows (unless\n"
           "--stop-on-error); a summary ends the run.\n"
           "Ctrl+C (or SIGTERM, SIGHUP) cuts the current file short; it is flushed and kept\n"
           "as an incomplete MP3 without the source's tags, and no further file is converted.\n"
           "A closed output (as with '| head') stops the printing, not the conversion.\n"
           "Exit status: 0 when every named file converted (or was already); 1 when a named file "
           "was missing or\n"
           "unusable, a file failed, the run was stopped by SIGTERM or SIGHUP, or no file was\n"
           "usable; 2 for a usage error. After Ctrl+C the program ends by SIGINT.\n";
}

std::string TryHelpText(const std::string& program) {
    return "Try '" + program + " --help'";
}

} // namespace tavora::cli
