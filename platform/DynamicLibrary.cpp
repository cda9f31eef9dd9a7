/*
 * Loads shared libraries with dlopen after turning a name ending in .dll into the lib….so form.
 * Load returns an owning object whose destructor calls dlclose, so pointers obtained through
 * Symbol or Function stay usable only while that object lives.
 */
#include "platform/DynamicLibrary.h"

#include "platform/Files.h"

#include <cctype>
#include <dlfcn.h>

namespace tavora::platform {

std::string DynamicLibrary::MapLibraryName(const std::string& name) {
    std::string base = name;
    const std::string dll = ".dll";
    // Example: "lame_enc.DLL" has the tail ".DLL", which lowercases to ".dll", so the result is
    // "liblame_enc.so". A name no longer than ".dll" is returned unchanged.
    if (base.size() > dll.size()) {
        std::string tail = base.substr(base.size() - dll.size());
        for (auto& c : tail)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (tail == dll)
            base = "lib" + base.substr(0, base.size() - dll.size()) + ".so";
    }
    return base;
}

std::unique_ptr<DynamicLibrary> DynamicLibrary::Load(const std::string& name, std::string* error) {
    const std::string file = MapLibraryName(name);
    void* handle = nullptr;
    // A name containing a slash skips the folder search and goes to dlopen exactly as given.
    if (file.find('/') == std::string::npos) {
        // Next to the executable (a build tree), then where an installation puts
        // the program's private libraries, then the system's library path.
        for (const std::string& folder :
             {ExecutableFolder(), ExecutableFolder() + "/../lib/tavora"}) {
            const std::string local = folder + "/" + file;
            // The !handle test stops the search at the first folder whose copy loads.
            if (!handle && FileExists(local))
                handle = dlopen(local.c_str(), RTLD_NOW | RTLD_LOCAL);
        }
    }
    if (!handle)
        handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        if (error) {
            // dlerror can return null; the fallback message then names the mapped file.
            const char* e = dlerror();
            *error = e ? e : "cannot load " + file;
        }
        return nullptr;
    }
    return std::unique_ptr<DynamicLibrary>(new DynamicLibrary(handle));
}

DynamicLibrary::~DynamicLibrary() {
    if (handle_)
        dlclose(handle_);
}

void* DynamicLibrary::Symbol(const char* name) const {
    return dlsym(handle_, name);
}

} // namespace tavora::platform
