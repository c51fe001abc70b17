// The whole base runtime: the generic EXPRESS object model that a schema binding builds on.
#pragma once

#include <QelBase/QelAggregation.h>
#include <QelBase/QelAttribute.h>
#include <QelBase/QelAttributeVisitor.h>
#include <QelBase/QelEntity.h>
#include <QelBase/QelEntityRuntimeType.h>
#include <QelBase/QelEntityVisitor.h>
#include <QelBase/QelEnumeration.h>
#include <QelBase/QelExternalMappingEntity.h>
#include <QelBase/QelLog.h>
#include <QelBase/QelObjectAdmin.h>
#include <QelBase/QelObjectFactory.h>
#include <QelBase/QelRuntimeRegistry.h>
#include <QelBase/QelSelect.h>
#include <QelBase/QelSimpleHolders.h>
#include <QelBase/QelUtility.h>
