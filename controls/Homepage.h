#pragma once

#include <string>
#include <vector>

namespace tavora::controls {

// The product homepage that the About box links to: the build's setting, or, when
// that is empty, the user guide that ships with the program.
std::string HomepageAddress();

// The configured address when there is one; otherwise a file address of the first
// guide page in candidates that exists, or of the last candidate when none does.
std::string ResolveHomepage(const std::string& configured,
                            const std::vector<std::string>& guideCandidates);

// What the link shows for an address: its host name, or "User Guide" for a page
// on this machine.
std::string HomepageLinkText(const std::string& address);

} // namespace tavora::controls
