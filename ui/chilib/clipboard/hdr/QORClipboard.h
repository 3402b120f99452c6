// The clipboard of the process, over the platform's clipboard service.
#pragma once
#include "ClipboardService.h"
#include "QORClipboard_PBC.h"

class QORClipboard : public QORClipboard_PBC {
public:
    explicit QORClipboard(ClipboardService& service) : service_(service) {}

    bool put(const QORString& format, const ByteSpan& data, void* user = nullptr) override;
    QORStringSet formats() override;
    std::unique_ptr<ByteBuffer> get(const QORString& format, void* user = nullptr) override;
    void begin_put(const QORString* names, int count) override;
    void open() override { open_ = true; }
    // Hands what was put since open to the system.
    void close() override;
    bool is_open() const { return open_; }

private:
    ClipboardService& service_;
    bool open_ = false;
    bool pending_ = false;
};

// The process's clipboard, made on first use over the Qt clipboard.
QORClipboard& clipboard();
