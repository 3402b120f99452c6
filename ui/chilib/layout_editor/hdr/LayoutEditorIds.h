// The control ids of the editor's own panel, "Layout Window".
#pragma once

namespace layout_window_ids {
// Numbers the controls of one panel, so that the code that describes it and the callbacks that
// receive an id mean the same control. The values must differ from each other, and each is written
// out, so a new name does not shift the others. The enum is unscoped and converts to the int ids
// the callbacks take.
enum : int {
    kRefreshButton = 1000, kLayoutList = 1001, kSaveDefine = 1005, kSaveCreate = 1006, kSaveLayout = 1007,
    kViewLayout = 1008, kHorizDrop = 1012, kVertDrop = 1013, kSameWidth = 1014, kSameHeight = 1015,
    kAlignLeftButton = 1016, kAlignHCentreButton = 1017, kAlignRightButton = 1018, kAlignTopButton = 1019,
    kAlignVCentreButton = 1020, kAlignBottomButton = 1021, kSpaceAcross = 1022, kSpaceDown = 1023,
    kCtlType = 1078, kCtlText = 1079, kName = 1080, kNameId = 1081,
    kEditInt = 1082, kEditDbl = 1083, kEditStr = 1084, kEditMulti = 1085,
    kRadioMaster = 1086, kRadioMasterNo = 1087, kRadioSlaveOwner = 1088, kRadioSlaveNo = 1089,
    kCanvasIsGraphic = 1090, kCanvasIsGl = 1091, kComboValues = 1092, kListIsSingle = 1093,
    kTabList = 1094, kTabUp = 1095, kTabDown = 1096, kUndoButton = 1097, kRedoButton = 1098,
    kModeLayout = 1099, kModeLabel = 1100, kModeId = 1101,
};
}  // namespace layout_window_ids
