// The system clipboard with named formats: each format is a name and a block
// of bytes. Content is put as a whole: begin_put empties the clipboard, put
// adds formats, end_put hands them to the system.
#pragma once
#include <string>
#include <vector>

class ClipboardService {
public:
    virtual ~ClipboardService() = default;
    virtual void begin_put() = 0;
    // False when the format cannot be added.
    virtual bool put(const std::string& name, const std::vector<unsigned char>& bytes) = 0;
    virtual void end_put() = 0;
    // The named formats on the clipboard, each once, in the system's order;
    // other content (text, images) is not listed.
    virtual std::vector<std::string> formats() const = 0;
    // The bytes of a format; false when the clipboard has none of that name.
    virtual bool get(const std::string& name, std::vector<unsigned char>& bytes) const = 0;
};

// The MIME type a named format travels under between processes.
std::string format_mime_type(const std::string& name);
// The format name of a MIME type; empty when it is not one of ours.
std::string format_name_of_mime_type(const std::string& mime);

// The clipboard of the Qt application.
ClipboardService& qt_clipboard_service();
