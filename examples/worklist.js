// The worklist page of the archive's web client, as the browser runs it: it fetches today's
// worklist through the request relay, shows it in the worklist view with status icons,
// sorts it, moves the selection with the keyboard, hands the chosen study to the viewer page
// through the string cache and opens the help.
//
// Components that are not installed are reported and their part is left out, as a page would
// do when a workstation lacks one.

var problems = 0;
var missing = [];

function create(progId) {
    try {
        return new ActiveXObject(progId);
    } catch (e) {
        missing.push(progId);
        console.log('(' + progId + ' is not installed: ' + e.message + ')');
        return null;
    }
}

// Runs one step of the page; a failure is reported and the page goes on.
function step(name, work) {
    try {
        work();
    } catch (e) {
        problems++;
        console.log('!! ' + name + ' failed: ' + e.message);
    }
}

var server = host.url.replace(/^(https?:\/\/[^\/]+\/).*$/, '$1');

// The worklist the page shows when it cannot ask the server.
var builtIn = {
    columns: ['Patient', 'Patient ID', 'Date', 'Modality', 'Description', 'Images', 'Report',
              'Archive'],
    properties: [3, 3, 3, 3, 3, 6, 3, 3],
    rows: [1, 'Example^Patient', 'P-00001', '2026-12-01', 'CT', 'Example study', '1',
           '<ICON TYPE=NEW>new', '<ICON TYPE=ONLINE>']
};

// Step 1: the relay sends the worklist query and an echo of a form, and the page polls.
function fetchWorklist(done) {
    var relay = create('Pellago.VODuridControl');
    if (!relay) {
        console.log('Using the worklist built into the page.');
        done(builtIn);
        return;
    }
    var worklist = null;
    step('relay', function () {
        relay.startRequest('worklist-1', server, 'worklist', 'date=today&modality=*', 0);
        relay.startRequest('echo-1', server, 'echo', 'station=demo&user=radiologist', 0);
    });
    var pending = 2;
    var started = new Date().getTime();
    var poll = setInterval(function () {
        step('relay poll', function () {
            while (relay.hasResponse()) {
                var id = relay.getRequestID();
                var status = relay.getStatus();
                var message = relay.getMessage();
                var data = relay.getData();
                relay.endResponse();
                pending--;
                console.log('Relay answered ' + id + ': status ' + status + ', "' + message +
                            '", ' + data.length + ' bytes');
                if (id == 'echo-1')
                    console.log('  echo: ' + data);
                if (id == 'worklist-1' && status == 0)
                    worklist = JSON.parse(data);
            }
        });
        if (pending > 0 && new Date().getTime() - started < 20000)
            return;
        clearInterval(poll);
        if (!worklist) {
            problems++;
            console.log('!! the worklist did not arrive; using the built-in one');
        }
        done(worklist || builtIn);
    }, 20);
}

// Step 2: the worklist view: columns, rows from the script array, icons, sorting, keys.
function showWorklist(worklist) {
    var view = create('GavelinView.GavelinView');
    if (!view) {
        printTable(worklist);
        return null;
    }
    var columns = worklist.columns;
    var chosen = null;
    step('events', function () {
        view.attachEvent('Click', function (key) { console.log('Event Click, row key ' + key); });
        view.attachEvent('DblClick', function (key) {
            console.log('Event DblClick, row key ' + key);
            chosen = key;
        });
        view.attachEvent('KeyPress', function () { console.log('Event KeyPress'); });
        view.attachEvent('ColumnClick', function () {
            console.log('Event ColumnClick: sorted by column ' + view.GetSortCol() +
                        (view.GetSortDir() ? ' descending' : ' ascending'));
        });
    });
    step('columns', function () {
        for (var c = 0; c < columns.length; c++) {
            view.SetHeader(c, columns[c], c == 4 ? 160 : 90);
            view.SetColumnProperty(c, worklist.properties[c]);
        }
        view.Separator = ' / ';
    });
    step('table', function () {
        view.InsertTable(worklist.rows, columns.length);
        console.log('The view holds ' + view.GetCount() + ' studies.');
    });
    step('icons', function () {
        // The table shows markup literally; the status cells are emptied and set again so
        // that their markup becomes an icon with the markup's own text.
        var width = columns.length + 1;
        for (var i = 0; i + width <= worklist.rows.length; i += width) {
            var key = worklist.rows[i];
            for (var c = 6; c <= 7; c++) {
                view.ReplaceItemByKey(key, c, '');
                view.ReplaceItemByKey(key, c, worklist.rows[i + 1 + c]);
            }
        }
    });
    step('sorting', function () {
        view.SetSortCol(2);
        view.SetSortDir(1);
        console.log('Sorted by date, newest first.');
    });
    step('keys', function () {
        host.click(view, 0);
        host.key(view, 'Down');
        host.key(view, 'Down');
        host.key(view, 'Enter');
        console.log('Focused study: ' + view.GetFocusedItem());
    });
    step('header click', function () {
        host.clickHeader(view, 0);
    });
    step('render', function () {
        console.log('');
        console.log(host.render(view));
    });
    return chosen;
}

// Without the view, the page lists the studies as plain text.
function printTable(worklist) {
    var width = worklist.columns.length + 1;
    console.log('');
    console.log('Key | ' + worklist.columns.join(' | '));
    for (var i = 0; i + width <= worklist.rows.length; i += width)
        console.log(worklist.rows.slice(i, i + width).join(' | '));
    console.log('');
}

// Step 3: the viewer page takes the chosen study from the string cache.
function handOver(key) {
    var cache = create('zavUruDovizi.StringCache');
    if (!cache)
        return;
    step('string cache', function () {
        cache.Set('selectedStudy', String(key));
        viewerPage();
    });
}

function viewerPage() {
    var cache = new ActiveXObject('zavUruDovizi.StringCache');
    var study = cache.Get('selectedStudy');
    console.log('Viewer page opens study ' + study);
    var again = cache.Get('selectedStudy');
    console.log('A second read finds ' + (again === undefined || again === '' ? 'nothing' : again));
}

// Step 4: the help.
function openHelp() {
    var help = create('ShowHelp.ShowHelp');
    if (!help)
        return;
    step('help', function () {
        help.ShowHelp('WebClient.chm::/worklist.htm');
        console.log('Help requested.');
        // The browser stays a moment, so that the viewer shows what it opens and then ends
        // with the browser.
        host.sleep(1000);
    });
}

console.log('Worklist page at ' + host.url);
fetchWorklist(function (worklist) {
    var chosen = showWorklist(worklist);
    handOver(chosen === null ? worklist.rows[0] : chosen);
    openHelp();
    if (missing.length)
        console.log('Not installed: ' + missing.join(', '));
    console.log(problems ? problems + ' step(s) failed.' : 'Worklist page done.');
    host.exit(problems ? 1 : 0);
});
