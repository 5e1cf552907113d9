#pragma once

#include "admin/Maintenance.h"

// The maintenance routines, each a function of the window's inputs without widgets. Each one
// that writes runs in one transaction per database it writes, retried on conflicts, so it
// takes effect whole or not at all. MaintenanceTable.cpp gives them their names.
namespace admin {

// Catalogue routines (MaintenanceCatalogue.cpp).
MaintenanceResult MakePublisherList(const MaintenanceInputs& in);     // 生成出版社
MaintenanceResult MergeDuplicateBooks(const MaintenanceInputs& in);   // 按ISBN单价出版社合并书目
MaintenanceResult ConvertIsbn13To10(const MaintenanceInputs& in);     // 转换ISBN:13位转10位
MaintenanceResult AddIsbnCheckDigits(const MaintenanceInputs& in);    // 生成书目校验位
MaintenanceResult ConvertIsbn10To13(const MaintenanceInputs& in);     // 转换ISBN:10位转13位
MaintenanceResult ConvertIsbnToSelfNo(const MaintenanceInputs& in);   // 转换ISBN到自编号:10转13
MaintenanceResult ConvertLineIsbn13To10(const MaintenanceInputs& in); // 单据转换ISBN:13转10
MaintenanceResult StripBookNameQuotes(const MaintenanceInputs& in);   // 处理书名引号
MaintenanceResult StripLineNameQuotes(const MaintenanceInputs& in);   // 处理单据引号
MaintenanceResult MakeIsbn(const MaintenanceInputs& in);              // 生成isbn
MaintenanceResult ZeroStockByBusiClass(const MaintenanceInputs& in);  // 按图书营业类别库存清零
MaintenanceResult ZeroStockBySelfClass(const MaintenanceInputs& in);  // 按图书自定类别库存清零
MaintenanceResult ZeroStockByPublisher(const MaintenanceInputs& in);  // 按图书出版社库存清零
MaintenanceResult SetIsbnClassFromSelfClass(const MaintenanceInputs& in);  // 修改isbn类别
MaintenanceResult SetInDiscountFromPurchases(const MaintenanceInputs& in); // 修改图书进货折扣

// Member routines (MaintenanceMembers.cpp).
MaintenanceResult ImportMembers(const MaintenanceInputs& in);           // 生成会员资料
MaintenanceResult RebuildMemberDeductions(const MaintenanceInputs& in); // 重算会员预收扣费记录
MaintenanceResult AddMemberPoints(const MaintenanceInputs& in);         // 重算会员积分

// Clean-up routines (MaintenanceCleanup.cpp).
MaintenanceResult ClearSentOrders(const MaintenanceInputs& in);            // 清除已传单据
MaintenanceResult DeleteZeroStockBooksByDate(const MaintenanceInputs& in); // 按日期删除零库存书目
MaintenanceResult DeleteUnusedBooksByDate(const MaintenanceInputs& in); // 按日期删除无进销史无库存书目
MaintenanceResult DeleteBooksByRange(const MaintenanceInputs& in);      // 按范围删除书目
MaintenanceResult DeleteBooksWithoutStock(const MaintenanceInputs& in); // 按库存为0删除书目

// Restore routines (MaintenanceRestore.cpp).
MaintenanceResult RestoreBooks(const MaintenanceInputs& in);               // 检查书目
MaintenanceResult RestoreBooksOfDistribution(const MaintenanceInputs& in); // 按分发单检查书目
MaintenanceResult RestoreBooksOfHistory(const MaintenanceInputs& in);      // 按进销史检查书目

// Stock routines (MaintenanceStock.cpp).
MaintenanceResult AddMissingStockRows(const MaintenanceInputs& in);         // 检查库存记录
MaintenanceResult ReplaceOpeningFromOther(const MaintenanceInputs& in);     // 替换期初记录
MaintenanceResult MergeOtherStock(const MaintenanceInputs& in);             // 合并库存
MaintenanceResult MergeLocalStock(const MaintenanceInputs& in);             // 合并本地库存
MaintenanceResult MergeBranchStock(const MaintenanceInputs& in);            // 合并分店库存
MaintenanceResult RecalculateStock(const MaintenanceInputs& in);            // 重算库存
MaintenanceResult RecalculateDefaultWarehouse(const MaintenanceInputs& in); // 重算库存1
MaintenanceResult RecalculateBySupplierOrder(const MaintenanceInputs& in);  // 按供应商单号重算库存
MaintenanceResult RecalculateByCustomerOrder(const MaintenanceInputs& in);  // 按客户单号重算库存
MaintenanceResult RecalculateBySupplier(const MaintenanceInputs& in);       // 按供应商编号重算库存
MaintenanceResult RecalculateByCustomer(const MaintenanceInputs& in);       // 按客户编号重算库存
MaintenanceResult RecalculateByCounts(const MaintenanceInputs& in);         // 按盘点记录重算库存
MaintenanceResult CheckStockIntoOpening(const MaintenanceInputs& in);       // 检验库存
MaintenanceResult RecalculateCountDifferences(const MaintenanceInputs& in); // 重算盈亏
MaintenanceResult RecalculateCountDifferencesOld(const MaintenanceInputs& in); // 重算盈亏old
MaintenanceResult RestoreStockFromCounts(const MaintenanceInputs& in);         // 盈亏数恢复库存
MaintenanceResult SubtractOpeningStock(const MaintenanceInputs& in);           // 清除期初库存
MaintenanceResult ReplaceStockByOpening(const MaintenanceInputs& in); // 期初库存替换现在库存

// Price, link, header, costing and counter routines (MaintenanceOrders.cpp).
QString LinkCheckName(); // the entry text of the link check, typed by the operator
MaintenanceResult RepairDistributionLinks(const MaintenanceInputs& in);     // the link check
MaintenanceResult CheckPrices(const MaintenanceInputs& in);                 // 检查单价
MaintenanceResult CheckPricesInStock(const MaintenanceInputs& in);          // 比对有库存单价
MaintenanceResult CheckLinePrices(const MaintenanceInputs& in);             // 比对进出单据单价
MaintenanceResult CopyPurchasePrices(const MaintenanceInputs& in);          // 同步进货价
MaintenanceResult CopyEarlierOtherFees(const MaintenanceInputs& in);        // 同步以前其它费用
MaintenanceResult CopyPrintColumns(const MaintenanceInputs& in);            // 同步打印项目
MaintenanceResult UpperCaseIsbnX(const MaintenanceInputs& in);              // 转换ISBN小写x为大写X
MaintenanceResult UpperCaseIsbn(const MaintenanceInputs& in);               // 转换ISBN小写为大写
MaintenanceResult ResetCosting(const MaintenanceInputs& in);                // 重算毛利
MaintenanceResult CopySalesHeaders(const MaintenanceInputs& in);            // 复制总单
MaintenanceResult RenumberHeaderlessPurchases(const MaintenanceInputs& in); // 重新生成总单abcd
MaintenanceResult RebuildMissingHeaders(const MaintenanceInputs& in);       // 重新生成总单
MaintenanceResult RebuildPurchaseHeaders(const MaintenanceInputs& in);      // 重新生成总单1
MaintenanceResult ResetCounters(const MaintenanceInputs& in);               // 检查系统设置
MaintenanceResult CopyHeaderValuesToLines(const MaintenanceInputs& in);     // 同步数据

} // namespace admin
