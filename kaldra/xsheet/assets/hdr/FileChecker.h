// The part of the lost-file check a plug-in can supply: a checker that may
// find a lost file itself and may refuse files, made by the factory of a
// registered FileCheckerDescriptor.
#pragma once
#include "PluginFactoryDescriptor.h"
#include "QORString.h"

class FileChecker {
public:
    virtual ~FileChecker();
    // False gives the file up; may replace path (empty: no answer).
    virtual bool resolve(QORString& path) = 0;
    // False rejects the file.
    virtual bool accept(const QORString& path) = 0;
};

// Finds nothing and accepts everything.
class DefaultFileChecker : public FileChecker {
public:
    bool resolve(QORString& path) override;
    bool accept(const QORString&) override { return true; }
};

using FileCheckerFactory = FileChecker* (*)();

class FileCheckerDescriptor : public PluginFactoryDescriptor<FileChecker> {
    QOR_DECLARE_CLASS(FileCheckerDescriptor)
public:
    FileCheckerDescriptor(const char* name, const char* base_name, QORReadFunction read_fn, int version,
                          ClassManager* registry, FileCheckerFactory factory);
    // Has no factory.
    explicit FileCheckerDescriptor(QORIStream& in);
    ~FileCheckerDescriptor() override;

    // A new checker, or null.
    FileChecker* make_checker() { return make(); }
};
