// Symbol names of the plug-in's strings and dialogs.
enum
{
  // Plug-in names
  IDS_UVWOBJ_MENU             = 10000,
  // PluginStart loads the names and help lines by literal number, such as GeLoadString(10001) for
  // this one, so a number changed here must change there too.
  IDS_UVMAP_TOOL              = 10001,
  IDS_UVDRAW_MENU             = 10002,
  IDS_UVWOBJ_TAG              = 10003,

  // Plug-in help lines
  IDS_UVWOBJ_MENU_HELP        = 10100,
  // A help line's number is its plug-in's name number plus 100: 10001 pairs with 10101. The tag
  // has none, as its registration passes no help text.
  IDS_UVMAP_TOOL_HELP         = 10101,
  IDS_UVDRAW_MENU_HELP        = 10102,

  // UV draw dialog
  IDS_UVDRAW_TITLE            = 11000,
  IDS_UVDRAW_WIDTH            = 11001,
  IDS_UVDRAW_HEIGHT           = 11002,
  IDS_UVDRAW_FILLED           = 11003,
  IDS_UVDRAW_REST             = 11004,
  IDS_UVDRAW_SELECT           = 11005,
  IDS_UVDRAW_ALL              = 11006,
  IDS_UVDRAW_NONE             = 11007,
  IDS_UVDRAW_WITH_MATERIAL    = 11008,
  IDS_UVDRAW_WITHOUT_MATERIAL = 11009,
  IDS_UVDRAW_COLOURS          = 11010,
  IDS_UVDRAW_BLACK            = 11011,
  IDS_UVDRAW_PALETTE          = 11012,

  // UV map tool bubble help
  IDS_HELP_VIEW               = 20000,
  IDS_HELP_MOVE_X             = 20001,
  IDS_HELP_MOVE_Y             = 20002,
  IDS_HELP_MOVE_Z             = 20003,
  IDS_HELP_SCALE_X            = 20004,
  IDS_HELP_SCALE_Y            = 20005,
  IDS_HELP_SCALE_Z            = 20006,
  IDS_HELP_ROTATE_X           = 20007,
  IDS_HELP_ROTATE_Y           = 20008,
  IDS_HELP_ROTATE_Z           = 20009,
  IDS_HELP_PROJ_FLAT          = 20010,
  IDS_HELP_PROJ_CUBIC         = 20011,
  IDS_HELP_PROJ_SPHERICAL     = 20012,
  IDS_HELP_PROJ_CYLINDRICAL   = 20013,
  // These six follow the order of the axis index, x, y, z with positive before negative, so index
  // 3 matches 20017.
  IDS_HELP_AXIS_PX            = 20014,
  IDS_HELP_AXIS_NX            = 20015,
  IDS_HELP_AXIS_PY            = 20016,
  IDS_HELP_AXIS_NY            = 20017,
  IDS_HELP_AXIS_PZ            = 20018,
  IDS_HELP_AXIS_NZ            = 20019,
  IDS_HELP_LAYOUT_0           = 20020,
  IDS_HELP_LAYOUT_1           = 20021,
  IDS_HELP_LAYOUT_2           = 20022,
  IDS_HELP_REALTIME           = 20023,
  IDS_HELP_APPLY              = 20024,

  // Without a value of its own it becomes 20025, one past the last entry, and it lets the entries
  // above all end in a comma.
  _DUMMY_ELEMENT_
};
