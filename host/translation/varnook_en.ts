<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>CommandLine</name>
    <message>
        <source>no engine found in %1</source>
        <translation>no engine found in %1</translation>
    </message>
    <message>
        <source>no command-line mode given</source>
        <translation>no command-line mode given</translation>
    </message>
    <message>
        <source>request:  %1</source>
        <translation>request:  %1</translation>
    </message>
    <message>
        <source>status:   HTTP %1</source>
        <translation>status:   HTTP %1</translation>
    </message>
    <message>
        <source>status:   no response (%1)</source>
        <translation>status:   no response (%1)</translation>
    </message>
    <message>
        <source>status:   no response</source>
        <translation>status:   no response</translation>
    </message>
    <message>
        <source>body:     %1 bytes</source>
        <translation>body:     %1 bytes</translation>
    </message>
    <message>
        <source>matches:  %1</source>
        <translation>matches:  %1</translation>
    </message>
    <message>
        <source>  ... %1 more</source>
        <translation>  ... %1 more</translation>
    </message>
    <message>
        <source>%1: a valid definition of the engine %2</source>
        <translation>%1: a valid definition of the engine %2</translation>
    </message>
    <message>
        <source>an engine folder lists only files named NAME.toml</source>
        <translation>an engine folder lists only files named NAME.toml</translation>
    </message>
    <message>
        <source>cannot set up signal handling</source>
        <translation>cannot set up signal handling</translation>
    </message>
    <message>
        <source>the check of %1 failed: %2</source>
        <translation>the check of %1 failed: %2</translation>
    </message>
    <message>
        <source>the keyword holds a character that cannot be sent: %1</source>
        <translation>the keyword holds a character that cannot be sent: %1</translation>
    </message>
    <message>
        <source>standard output was closed; the search was ended</source>
        <translation>standard output was closed; the search was ended</translation>
    </message>
    <message>
        <source>&apos;%1&apos; cannot be combined with another command</source>
        <translation>&apos;%1&apos; cannot be combined with another command</translation>
    </message>
    <message>
        <source>&apos;--search&apos; needs a keyword</source>
        <translation>&apos;--search&apos; needs a keyword</translation>
    </message>
    <message>
        <source>&apos;--check-engine&apos; needs a definition file</source>
        <translation>&apos;--check-engine&apos; needs a definition file</translation>
    </message>
    <message>
        <source>&apos;--engine&apos; needs an engine name</source>
        <translation>&apos;--engine&apos; needs an engine name</translation>
    </message>
    <message>
        <source>&apos;--engine&apos; given twice</source>
        <translation>&apos;--engine&apos; given twice</translation>
    </message>
    <message>
        <source>&apos;--engine-dir&apos; needs a folder</source>
        <translation>&apos;--engine-dir&apos; needs a folder</translation>
    </message>
    <message>
        <source>&apos;--time-limit&apos; needs a whole number of seconds from 1 to 86400</source>
        <translation>&apos;--time-limit&apos; needs a whole number of seconds from 1 to 86400</translation>
    </message>
    <message>
        <source>unknown option &apos;%1&apos;</source>
        <translation>unknown option &apos;%1&apos;</translation>
    </message>
    <message>
        <source>&apos;%1&apos; goes with &apos;%2&apos;</source>
        <translation>&apos;%1&apos; goes with &apos;%2&apos;</translation>
    </message>
    <message>
        <source>cannot write to standard output</source>
        <translation>cannot write to standard output</translation>
    </message>
    <message>
        <source>next page: found (&quot;%1&quot;)</source>
        <translation>next page: found (&quot;%1&quot;)</translation>
    </message>
    <message>
        <source>next page: not found (&quot;%1&quot;); a search reads only the first page</source>
        <translation>next page: not found (&quot;%1&quot;); a search reads only the first page</translation>
    </message>
    <message>
        <source>warning: titles shown hold markup tags (such as &lt;b&gt;); strip_tags = true removes them</source>
        <translation>warning: titles shown hold markup tags (such as &lt;b&gt;); strip_tags = true removes them</translation>
    </message>
    <message>
        <source>warning: rows shown hold HTML character references (such as &amp;amp;); decode_entities = true decodes them</source>
        <translation>warning: rows shown hold HTML character references (such as &amp;amp;); decode_entities = true decodes them</translation>
    </message>
    <message>
        <source>warning: addresses shown are relative: they will be resolved against the page&apos;s address (base_url sets another base where that is not the right one)</source>
        <translation>warning: addresses shown are relative: they will be resolved against the page&apos;s address (base_url sets another base where that is not the right one)</translation>
    </message>
    <message>
        <source>no engine named &apos;%1&apos; (see &apos;%2 --list-engines&apos;)</source>
        <translation>no engine named &apos;%1&apos; (see &apos;%2 --list-engines&apos;)</translation>
    </message>
    <message>
        <source>%1
Try &apos;%2 --help&apos;.
</source>
        <translation>%1
Try &apos;%2 --help&apos;.
</translation>
    </message>
    <message>
        <source>list the engines, one a line
(--verbose: with its file)</source>
        <translation>list the engines, one a line
(--verbose: with its file)</translation>
    </message>
    <message>
        <source>search without a window</source>
        <translation>search without a window</translation>
    </message>
    <message>
        <source>check an engine definition file,
and with a keyword try its first page</source>
        <translation>check an engine definition file,
and with a keyword try its first page</translation>
    </message>
    <message>
        <source>%1, with any of them and given as often as needed, replaces
the engine folders</source>
        <translation>%1, with any of them and given as often as needed, replaces
the engine folders</translation>
    </message>
    <message>
        <source>open the search window</source>
        <translation>open the search window</translation>
    </message>
    <message>
        <source>Engines are the plug-ins (NAME.so) and engine definitions (NAME.toml) of the
engine folders, in this order: Engine beside the program, the installed
PREFIX/lib/varnook/Engine, and $XDG_DATA_HOME/varnook/Engine (by default
~/.local/share/varnook/Engine). VARNOOK_ENGINE_DIR (folders separated by colons)
or --engine-dir replaces that list. A name found twice is the first folder&apos;s.
--search prints one row a line: title, kind and address separated by a tab
(--json: one JSON object a line). In a field a backslash, tab, CR and LF are
written \\, \t, \r, \n, any other control character \xHH, one of
U+0080 to U+009F \u{HH}, and a byte that is not UTF-8 \xHH, so that no result
can drive the terminal; JSON writes them all as \u00XX. Progress and failures
go to standard error (names escaped the same way), and at the end one line per
engine: its outcome (rows N, none, or failed with the reason) and its time.
Exit status: 0 every engine finished, 1 an engine failed or standard output could
not be written (in any mode), 2 a usage error or no engine found, 128+N after
signal N (HUP, INT, QUIT, TERM).
--check-engine prints each problem of the file as FILE:LINE: PROBLEM and exits
with 2 when there is one. With a keyword it fetches the first page and prints the
request URL, the HTTP status, the body&apos;s size, the number of matches and the first
rows: exit status 0 with rows, 1 without.
</source>
        <translation>Engines are the plug-ins (NAME.so) and engine definitions (NAME.toml) of the
engine folders, in this order: Engine beside the program, the installed
PREFIX/lib/varnook/Engine, and $XDG_DATA_HOME/varnook/Engine (by default
~/.local/share/varnook/Engine). VARNOOK_ENGINE_DIR (folders separated by colons)
or --engine-dir replaces that list. A name found twice is the first folder&apos;s.
--search prints one row a line: title, kind and address separated by a tab
(--json: one JSON object a line). In a field a backslash, tab, CR and LF are
written \\, \t, \r, \n, any other control character \xHH, one of
U+0080 to U+009F \u{HH}, and a byte that is not UTF-8 \xHH, so that no result
can drive the terminal; JSON writes them all as \u00XX. Progress and failures
go to standard error (names escaped the same way), and at the end one line per
engine: its outcome (rows N, none, or failed with the reason) and its time.
Exit status: 0 every engine finished, 1 an engine failed or standard output could
not be written (in any mode), 2 a usage error or no engine found, 128+N after
signal N (HUP, INT, QUIT, TERM).
--check-engine prints each problem of the file as FILE:LINE: PROBLEM and exits
with 2 when there is one. With a keyword it fetches the first page and prints the
request URL, the HTTP status, the body&apos;s size, the number of matches and the first
rows: exit status 0 with rows, 1 without.
</translation>
    </message>
</context>
<context>
    <name>Outcome</name>
    <message>
        <source>已跳过，无法发送 %1</source>
        <translation>skipped, cannot take %1</translation>
    </message>
    <message>
        <source>结果 %1</source>
        <translation>rows %1</translation>
    </message>
    <message>
        <source>无结果</source>
        <translation>none</translation>
    </message>
    <message>
        <source>%1，%2</source>
        <translation>%1, %2</translation>
    </message>
    <message>
        <source>失败：%1</source>
        <translation>failed: %1</translation>
    </message>
    <message>
        <source>已停止</source>
        <translation>stopped</translation>
    </message>
    <message>
        <source>无法解析主机名</source>
        <translation>host name not resolved</translation>
    </message>
    <message>
        <source>连接被拒绝</source>
        <translation>connection refused</translation>
    </message>
    <message>
        <source>连接被重置</source>
        <translation>connection reset</translation>
    </message>
    <message>
        <source>未能在时限内连接</source>
        <translation>no connection within the time limit</translation>
    </message>
    <message>
        <source>超过静默时限仍无应答</source>
        <translation>no answer within the silence limit</translation>
    </message>
    <message>
        <source>TLS 失败</source>
        <translation>TLS failure</translation>
    </message>
    <message>
        <source>页面超过大小上限</source>
        <translation>page over the size limit</translation>
    </message>
    <message>
        <source>已到时限</source>
        <translation>time limit reached</translation>
    </message>
    <message>
        <source>已到页数上限</source>
        <translation>page limit reached</translation>
    </message>
    <message>
        <source>匹配已到时限</source>
        <translation>pattern time limit reached</translation>
    </message>
    <message>
        <source>超过 16 MiB 的字段已截断</source>
        <translation>a field over 16 MiB was cut</translation>
    </message>
    <message>
        <source>运行进程出错</source>
        <translation>runner failed</translation>
    </message>
    <message>
        <source>运行进程超出内存上限</source>
        <translation>runner over its memory limit</translation>
    </message>
    <message>
        <source>运行进程超出进程数上限</source>
        <translation>runner over its process limit</translation>
    </message>
    <message>
        <source>运行进程无法载入插件</source>
        <translation>runner could not load the plug-in</translation>
    </message>
    <message>
        <source>运行进程异常结束</source>
        <translation>runner ended abnormally</translation>
    </message>
    <message>
        <source>传输超过 %1</source>
        <translation>the transfer took over %1</translation>
    </message>
    <message>
        <source>运行进程被信号 %1 终止</source>
        <translation>runner killed by signal %1</translation>
    </message>
    <message>
        <source>运行进程以状态 %1 退出</source>
        <translation>runner exited with status %1</translation>
    </message>
    <message>
        <source>结果超出上限 %1</source>
        <translation>rows beyond the cap of %1</translation>
    </message>
    <message>
        <source>数据流有误：%1</source>
        <translation>stream: %1</translation>
    </message>
    <message>
        <source>；</source>
        <translation>; </translation>
    </message>
    <message>
        <source>（网络不通？）</source>
        <translation> (no network?)</translation>
    </message>
</context>
<context>
    <name>PageFiles</name>
    <message>
        <source>no runtime or cache folder is known (HOME is not set)</source>
        <translation>no runtime or cache folder is known (HOME is not set)</translation>
    </message>
    <message>
        <source>the folder is a symbolic link</source>
        <translation>the folder is a symbolic link</translation>
    </message>
    <message>
        <source>not a folder</source>
        <translation>not a folder</translation>
    </message>
    <message>
        <source>the folder belongs to another user</source>
        <translation>the folder belongs to another user</translation>
    </message>
    <message>
        <source>no free file name</source>
        <translation>no free file name</translation>
    </message>
</context>
<context>
    <name>Registry</name>
    <message>
        <source>left out engine %1 (%2): %3</source>
        <translation>left out engine %1 (%2): %3</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>not a regular file</translation>
    </message>
    <message>
        <source>crashed while loading (%1)</source>
        <translation>crashed while loading (%1)</translation>
    </message>
    <message>
        <source>ended the process while loading (%1)</source>
        <translation>ended the process while loading (%1)</translation>
    </message>
    <message>
        <source>did not load within %1</source>
        <translation>did not load within %1</translation>
    </message>
    <message>
        <source>no runner could load it: %1</source>
        <translation>no runner could load it: %1</translation>
    </message>
    <message>
        <source>the engine of that name in %1 is used instead</source>
        <translation>the engine of that name in %1 is used instead</translation>
    </message>
    <message>
        <source>the plug-in %1 has the same name and is used instead</source>
        <translation>the plug-in %1 has the same name and is used instead</translation>
    </message>
    <message>
        <source>it belongs to user %1, who is neither you nor root</source>
        <translation>it belongs to user %1, who is neither you nor root</translation>
    </message>
    <message>
        <source>other users may write to it (mode %1)</source>
        <translation>other users may write to it (mode %1)</translation>
    </message>
    <message>
        <source>its folder %1 belongs to user %2, who is neither you nor root</source>
        <translation>its folder %1 belongs to user %2, who is neither you nor root</translation>
    </message>
    <message>
        <source>other users may write to its folder %1 (mode %2)</source>
        <translation>other users may write to its folder %1 (mode %2)</translation>
    </message>
    <message>
        <source>%1 is not an absolute path and is ignored</source>
        <translation>%1 is not an absolute path and is ignored</translation>
    </message>
    <message>
        <source>left out, as at the last start: %1</source>
        <translation>left out, as at the last start: %1</translation>
    </message>
</context>
<context>
    <name>Sandbox</name>
    <message>
        <source>no cgroup v2</source>
        <translation>no cgroup v2</translation>
    </message>
    <message>
        <source>no delegated cgroup v2 with the pids and memory controllers</source>
        <translation>no delegated cgroup v2 with the pids and memory controllers</translation>
    </message>
    <message>
        <source>cgroup %1 is not delegated to this user</source>
        <translation>cgroup %1 is not delegated to this user</translation>
    </message>
    <message>
        <source>cgroup %1 holds other processes</source>
        <translation>cgroup %1 holds other processes</translation>
    </message>
    <message>
        <source>cgroup %1 cannot be divided</source>
        <translation>cgroup %1 cannot be divided</translation>
    </message>
    <message>
        <source>%1 (turned off by VARNOOK_SANDBOX_OFF)</source>
        <translation>%1 (turned off by VARNOOK_SANDBOX_OFF)</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>user, PID and IPC namespaces</source>
        <translation>user, PID and IPC namespaces</translation>
    </message>
    <message>
        <source>refused by the kernel</source>
        <translation>refused by the kernel</translation>
    </message>
    <message>
        <source>seccomp filter</source>
        <translation>seccomp filter</translation>
    </message>
    <message>
        <source>not in this kernel</source>
        <translation>not in this kernel</translation>
    </message>
    <message>
        <source>Landlock (ABI %1)</source>
        <translation>Landlock (ABI %1)</translation>
    </message>
    <message>
        <source>Landlock</source>
        <translation>Landlock</translation>
    </message>
    <message>
        <source>cgroup limits</source>
        <translation>cgroup limits</translation>
    </message>
    <message>
        <source>sandbox of each engine run:</source>
        <translation>sandbox of each engine run:</translation>
    </message>
    <message>
        <source>only its own process and session</source>
        <translation>only its own process and session</translation>
    </message>
    <message>
        <source>%1 in force</source>
        <translation>%1 in force</translation>
    </message>
    <message>
        <source>not in force: %1</source>
        <translation>not in force: %1</translation>
    </message>
    <message>
        <source>VARNOOK_SANDBOX_OFF names no part %1</source>
        <translation>VARNOOK_SANDBOX_OFF names no part %1</translation>
    </message>
</context>
<context>
    <name>Search</name>
    <message>
        <source>关键字不能为空</source>
        <translation>The keyword must not be empty</translation>
    </message>
    <message>
        <source>Varnook 用户交流群</source>
        <translation>Varnook user group</translation>
    </message>
    <message>
        <source>提示</source>
        <translation>Notice</translation>
    </message>
    <message>
        <source>还剩%1个引擎没有完成</source>
        <translation>Engines not finished yet: %1</translation>
    </message>
    <message>
        <source>已经全部完成,谢谢您的使用 %1欢迎您的意见和建议</source>
        <translation>All done, thank you! The %1 welcomes your suggestions.</translation>
    </message>
    <message>
        <source>%1 引擎出错</source>
        <translation>Engine %1 failed</translation>
    </message>
    <message>
        <source>发生错误,请加入QQ群咨询:%1</source>
        <translation>An error occurred; please ask in the QQ group: %1</translation>
    </message>
    <message>
        <source>1 个引擎失败：%1</source>
        <translation>1 engine failed: %1</translation>
    </message>
    <message>
        <source>%1 个引擎失败：%2</source>
        <translation>%1 engines failed: %2</translation>
    </message>
</context>
<context>
    <name>Window</name>
    <message>
        <source>Brisma V1.0.1 【Lumeno版】</source>
        <translation>Brisma V1.0.1 [Lumeno edition]</translation>
    </message>
    <message>
        <source>楼主，里面没有任何数据，谢谢您的使用!欢迎QQ群交流:</source>
        <translation>The list holds no results. Thank you for using Varnook! Join us in the QQ group: </translation>
    </message>
    <message>
        <source>没有选中任何结果，请先单击选中一行再双击。</source>
        <translation>No result is selected: click a row to select it, then double-click it.</translation>
    </message>
    <message>
        <source>%1-下载地址已经复制到剪贴板！谢谢您的使用!</source>
        <translation>%1 - the download address has been copied to the clipboard. Thank you for using Varnook!</translation>
    </message>
    <message>
        <source>%1-这个地址不是网址，没有打开；地址已经复制到剪贴板。</source>
        <translation>%1 - this address is not a web address and was not opened; it has been copied to the clipboard.</translation>
    </message>
    <message>
        <source>%1-这个地址含有控制字符，没有打开；去掉控制字符后的地址已经复制到剪贴板。</source>
        <translation>%1 - this address holds control characters and was not opened; it has been copied to the clipboard without them.</translation>
    </message>
    <message>
        <source>没有名为“%1”的引擎，请从列表中选择一个引擎。</source>
        <translation>There is no engine named “%1”; please choose an engine from the list.</translation>
    </message>
    <message>
        <source>关键字含有无法发送的字符(%1)</source>
        <translation>The keyword holds a character that cannot be sent (%1)</translation>
    </message>
    <message>
        <source>关键字含有无法发送的字符“%1”(%2)</source>
        <translation>The keyword holds a character that cannot be sent: “%1” (%2)</translation>
    </message>
    <message>
        <source>无法写入文件 %1：%2</source>
        <translation>Cannot write the file %1: %2</translation>
    </message>
    <message>
        <source>Brisma 作者: Lumeno 工作室 Ver 1.0</source>
        <translation>Brisma, by Lumeno Studio, Ver 1.0</translation>
    </message>
    <message>
        <source>QQ群: </source>
        <translation>QQ group: </translation>
    </message>
    <message>
        <source>验证: Brisma</source>
        <translation>Verification: Brisma</translation>
    </message>
    <message>
        <source>友情链接:Lumeno 论坛</source>
        <translation>Friendly link: Lumeno forum</translation>
    </message>
    <message>
        <source>赞助获取更强大的版本!</source>
        <translation>Sponsor us for a more powerful version!</translation>
    </message>
    <message>
        <source>全部引擎</source>
        <translation>All engines</translation>
    </message>
    <message>
        <source>引擎选择</source>
        <translation>Engine</translation>
    </message>
    <message>
        <source>查找</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>标题</source>
        <translation>Title</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>关于 Varnook</source>
        <translation>About Varnook</translation>
    </message>
    <message>
        <source>Varnook 1.0 版</source>
        <translation>Varnook version 1.0</translation>
    </message>
    <message>
        <source>Lumeno 工作室出品，仅供交流</source>
        <translation>Lumeno Studio, for sharing only</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>关于 Varnook(&amp;A)...</source>
        <translation>&amp;About Varnook...</translation>
    </message>
    <message>
        <source>结果 %1 · 完成 %2 · 运行 %3 · 失败 %4</source>
        <translation>Results %1 · done %2 · running %3 · failed %4</translation>
    </message>
    <message>
        <source>运行中</source>
        <translation>Running</translation>
    </message>
    <message>
        <source>完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>失败</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>已停止</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>未载入</source>
        <translation>Not loaded</translation>
    </message>
    <message>
        <source>引擎</source>
        <translation>Engine</translation>
    </message>
    <message>
        <source>目标网站</source>
        <translation>Site</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>结果数</source>
        <translation>Results</translation>
    </message>
    <message>
        <source>用时</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>详情</source>
        <translation>Details</translation>
    </message>
    <message>
        <source>各引擎状态</source>
        <translation>Engine status</translation>
    </message>
    <message>
        <source>各引擎状态(&amp;E)...</source>
        <translation>&amp;Engine status...</translation>
    </message>
    <message>
        <source>停止搜索(&amp;S)</source>
        <translation>&amp;Stop search</translation>
    </message>
    <message>
        <source>每个引擎的时间限制(&amp;T)...</source>
        <translation>&amp;Time limit per engine...</translation>
    </message>
    <message>
        <source>打开(&amp;O)</source>
        <translation>&amp;Open</translation>
    </message>
    <message>
        <source>复制地址(&amp;C)</source>
        <translation>&amp;Copy address</translation>
    </message>
    <message>
        <source>复制标题(&amp;T)</source>
        <translation>Copy &amp;title</translation>
    </message>
    <message>
        <source>复制所选行(&amp;R)</source>
        <translation>Copy selected &amp;rows</translation>
    </message>
    <message>
        <source>合并相同地址(&amp;M)</source>
        <translation>&amp;Merge identical addresses</translation>
    </message>
    <message>
        <source>清除搜索记录(&amp;H)</source>
        <translation>Clear search &amp;history</translation>
    </message>
    <message>
        <source>筛选(&amp;F)...</source>
        <translation>&amp;Filter...</translation>
    </message>
    <message>
        <source>筛选(&amp;L):</source>
        <translation>Fi&amp;lter:</translation>
    </message>
    <message>
        <source>标题或地址中含有的文字</source>
        <translation>Text in the title or the address</translation>
    </message>
    <message>
        <source>关闭筛选 (Esc)</source>
        <translation>Close the filter (Esc)</translation>
    </message>
    <message>
        <source> · 显示 %1/%2</source>
        <translation> · shown %1/%2</translation>
    </message>
    <message>
        <source>重新载入引擎(&amp;D)</source>
        <translation>Reloa&amp;d engines</translation>
    </message>
    <message>
        <source>未载入引擎 %1：%2</source>
        <translation>Engine not loaded: %1: %2</translation>
    </message>
    <message>
        <source>未载入 %1 个引擎。%2：%3</source>
        <translation>%1 engines not loaded. %2: %3</translation>
    </message>
    <message>
        <source>已重新载入引擎，共 %1 个。</source>
        <translation>Engines reloaded: %1 in all.</translation>
    </message>
    <message>
        <source>每个引擎最多运行多少秒？(0 表示不限)</source>
        <translation>How many seconds may each engine run at most? (0 for no limit)</translation>
    </message>
    <message>
        <source>不限</source>
        <translation>No limit</translation>
    </message>
    <message>
        <source> · 跳过 %1（%2）</source>
        <translation> · skipped %1 (%2)</translation>
    </message>
    <message>
        <source>已跳过</source>
        <translation>Skipped</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Kind</translation>
    </message>
</context>
<context>
    <name>WindowLibrary</name>
    <message>
        <source>the window failed: %1</source>
        <translation>the window failed: %1</translation>
    </message>
    <message>
        <source>cannot open the window (%1): %2</source>
        <translation>cannot open the window (%1): %2</translation>
    </message>
    <message>
        <source>the program&apos;s own folder is unknown</source>
        <translation>the program&apos;s own folder is unknown</translation>
    </message>
</context>
</TS>
