// Plug-in DLL records: what a plug-in library brings (its descriptive texts, the
// classes it provides, the records it depends on), as carried in object
// streams, and the loading of its shared objects from a configured plug-in
// folder. Also the usage records that say which plug-ins stored data needs, and
// the process-wide list of known records.
//
// A plug-in lives in a folder of its own, <plug-in folder>/<name>[.ext], holding
// <name>.so (entry point init_<name>) and optionally <name>_ui.so (entry point
// init_<name>_ui). Only folders inside the configured plug-in folders are ever
// loaded from; a record read from a stream carries no location and so never
// loads anything.
#pragma once
#include "DArray.h"
#include "QORLinkedList.h"
#include "QORObject.h"
#include "QORString.h"

class ClassManager;
class QORStringintDict;
class QORStringList;

// Descriptive texts of a plug-in, shown by the plug-in information window.
class QORDLLInfo : public QORObject {
    QOR_DECLARE_CLASS(QORDLLInfo)
public:
    QORDLLInfo();
    QORDLLInfo(const QORDLLInfo& other) = default;
    QORDLLInfo& operator=(const QORDLLInfo& other) = default;
    explicit QORDLLInfo(QORIStream& in);
    ~QORDLLInfo() override;
    void storer(QOROStream& out) const override;

    QORString description;
    QORString notice;
    QORString extra_text;
    int number = -1;
};

class QORDLL : public QORObject {
    QOR_DECLARE_CLASS(QORDLL)
public:
    QORDLL();
    explicit QORDLL(QORIStream& in);
    QORDLL(const QORDLL&) = delete;
    QORDLL& operator=(const QORDLL&) = delete;
    ~QORDLL() override;
    void storer(QOROStream& out) const override;

    // Loads the dependants, then the plug-in's shared objects, and hands each
    // entry point the record's class registry. Answers whether the record is
    // loaded; failures are event-log warnings and leave it unloaded.
    bool load();

    const QORDLLInfo& info() const { return info_; }
    QORDLLInfo& info() { return info_; }
    ClassManager* classes() const { return classes_; }
    QORStringintDict* name_table() const { return name_table_; }
    QORStringList* dependants() const { return dependants_; }
    QORStringList* extra_names() const { return extra_names_; }
    // Take ownership; the previous value is deleted.
    void set_classes(ClassManager* classes);
    void set_name_table(QORStringintDict* table);
    void set_dependants(QORStringList* names);
    void set_extra_names(QORStringList* names);

    // The plug-in's folder (never stored).
    const QORString& location() const { return location_; }
    void set_location(const QORString& folder) { location_ = folder; }
    bool loaded() const { return loaded_; }
    bool has_ui() const { return has_ui_; }
    void set_has_ui(bool on) { has_ui_ = on; }

private:
    QORDLLInfo info_;
    ClassManager* classes_ = nullptr;
    QORStringintDict* name_table_ = nullptr;
    QORStringList* dependants_ = nullptr;
    QORStringList* extra_names_ = nullptr;
    QORString location_;
    bool loaded_ = false;
    bool has_ui_ = false;
    bool loading_ = false;  // guards against records that depend on themselves
};

// Which plug-in, and which of its names, some stored data needs.
class QORDLLUsage : public QORObject {
    QOR_DECLARE_CLASS(QORDLLUsage)
public:
    QORDLLUsage();
    explicit QORDLLUsage(QORIStream& in);
    ~QORDLLUsage() override;
    void storer(QOROStream& out) const override;

    QORDLLInfo info;
    QORString name;
    QORStringDArray names;
    bool flag = false;  // not stored
};

class QORDLLUsageList : public QORObject {
    QOR_DECLARE_CLASS(QORDLLUsageList)
public:
    QORDLLUsageList();
    explicit QORDLLUsageList(QORIStream& in);
    ~QORDLLUsageList() override;
    void storer(QOROStream& out) const override;

    // Holds QORDLLUsage records only.
    QORLinkedList& usages() { return usages_; }
    const QORLinkedList& usages() const { return usages_; }

private:
    QORLinkedList usages_;
};

// Creates the empty list of known records (once; later calls keep it).
void init_dll_manager();
// The known records (not owned by the list); null before init_dll_manager.
QORLinkedList* known_dlls();
// The known record of that name. No component registers records by name, so
// there is never one.
QORDLL* find_dll(const QORString& name);

// The folders plug-ins may be loaded from: those added here, then those the
// "dll_paths" setting names (separated by ";").
void add_plugin_folder(const QORString& folder);
void clear_plugin_folders();
// Whether path, with every symbolic link resolved, lies inside one of the
// plug-in folders.
bool is_in_plugin_folder(const QORString& path);
