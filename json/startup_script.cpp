#include "json/startup_script.h"

namespace tessellon {

// get__count counts what for-in enumerates on its argument, less the two
// methods below. Its loop variable v is an undeclared global on purpose: the
// document's scripts run in one shared global scope.
const char kJsonStartupScript[] =
    "function get__count(c){var i=-2;for(v in c)i++;return i}\n"
    "(function(){\n"
    "  var p=Object.prototype;\n"
    "  if(typeof p.toJSONString!=='function'){\n"
    "    p.toJSONString=function(filter){return JSON.stringify(this,filter);};\n"
    "  }\n"
    "  if(typeof p.parseJSON!=='function'){\n"
    "    p.parseJSON=function(filter){return JSON.parse(this,filter);};\n"
    "  }\n"
    "})();\n";

}  // namespace tessellon
