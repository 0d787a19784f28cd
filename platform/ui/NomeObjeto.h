#pragma once
// Sets a widget's objectName from its member name, once, so that tests and
// the gallery find each control by the component name the windows document:
//   ORV_SET_OBJECT_NAME(btnAssinar);   // btnAssinar->objectName() == "btnAssinar"
#define ORV_SET_OBJECT_NAME(member) (member)->setObjectName(QStringLiteral(#member))
